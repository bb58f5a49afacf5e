#include "sound/OfflineRenderer.h"

#include "music/MelodyLength.h"
#include "music/NotePlayer.h"
#include "music/TimerThread.h"
#include "sound/FluidLog.h"
#include "sound/SoundError.h"
#include "sound/SoundFontLocator.h"
#include "sound/Synthesizer.h"
#include "sound/SynthesizerFluid.h"

#include <algorithm>
#include <sndfile.h>

namespace korrin {
namespace {

// Frames rendered per call; a multiple of the synthesizer's 64-frame block.
constexpr int kChunkFrames = 4096;
// 16-bit stereo.
constexpr double kBytesPerFrame = 4.0;
// Steps are handed to the sequencer this far ahead of the audio rendered.
constexpr double kScheduleAheadMs = 1000.0;

using SndFilePtr = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

} // namespace

OfflineRenderer::OfflineRenderer(const std::string& soundFont, double sampleRate) {
    FluidLog::Install();
    FluidLog::Take();
    const SoundFontLocator::Result found = SoundFontLocator::Find(soundFont);
    if (found.path.empty()) {
        throw SoundError(SoundFontLocator::NotFoundMessage(found));
    }
    soundFont_ = found.path;
    FluidSettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (!settings) {
        throw SoundError("FluidSynth could not create its settings");
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    // Every sample is loaded with the SoundFont. Loading only the instruments in use would save
    // memory with large SoundFonts, but FluidSynth (2.3, and later releases up to 2.4.3) then
    // plays stray data past the end of samples that have no silence after them: with TimGM6mb,
    // Woodblock, Bird Tweet, Telephone Ring and more click 100-500 ms into each note. Loaded
    // whole, our sound equals that of fluidsynth's own player sample for sample.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 0);
    synth_ =
        std::make_unique<Synthesizer>(std::make_unique<Synthesizer::Fluid>(std::move(settings)));
    std::string error;
    if (!synth_->loadSoundFont(soundFont_, error)) {
        const std::vector<std::string> log = FluidLog::Take();
        throw SoundError(error + (log.empty() ? std::string() : " (" + log.back() + ")"));
    }
    synth_->programChange(0);
}

OfflineRenderer::~OfflineRenderer() = default;

double OfflineRenderer::sampleRate() const {
    return synth_->sampleRate();
}

void OfflineRenderer::SetInstrument(int instrument) {
    NotePlayer player(synth_.get());
    player.SetInstrument(instrument);
}

std::size_t OfflineRenderer::Render(const NoteArrays& notes, float speed, double tailMs,
                                    const Sink& sink,
                                    const std::function<void(const PlaybackStep&)>& onStep,
                                    const Progress& progress) {
    const double totalMs = MelodyLength::Of(notes, speed) + tailMs;
    const double msPerFrame = 1000.0 / synth_->sampleRate();
    const double originMs = synth_->clockMs();
    PlaybackCursor cursor;
    double endMs = 0.0;
    std::vector<float> left(kChunkFrames);
    std::vector<float> right(kChunkFrames);
    std::vector<float> interleaved(2 * kChunkFrames);
    std::size_t frames = 0;
    while (!cursor.finished() || static_cast<double>(frames) * msPerFrame < endMs + tailMs) {
        const double renderedMs = static_cast<double>(frames) * msPerFrame;
        bool stopped = false;
        while (!cursor.finished() &&
               cursor.NextStepMs(notes, speed) <= renderedMs + kScheduleAheadMs) {
            if (synth_->pendingCount() >= TimerThread::kMaxPendingSteps) {
                // Notes of no length put any number of steps at one instant; those already
                // due are performed now, so the queue stays short and they still sound at
                // their instant. Millions of them take a while: the caller may stop meanwhile.
                synth_->PerformDueSteps();
                stopped = progress && !progress(renderedMs, totalMs);
                if (stopped || synth_->pendingCount() >= TimerThread::kMaxPendingSteps) {
                    break; // stopped, or the queue is full of steps still ahead: render on
                }
            }
            peakPendingSteps_ = std::max(peakPendingSteps_, synth_->pendingCount() + 1);
            PlaybackStep step = *cursor.Next(notes, speed);
            step.timeMs = originMs + step.offsetMs;
            endMs = step.offsetMs;
            synth_->schedule(step);
            if (onStep) {
                onStep(step);
            }
        }
        if (stopped) {
            break;
        }
        fluid_synth_write_float(synth_->fluid().synth.get(), kChunkFrames, left.data(), 0, 1,
                                right.data(), 0, 1);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kChunkFrames); ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        sink(interleaved.data(), kChunkFrames);
        frames += kChunkFrames;
        if (progress && !progress(static_cast<double>(frames) * msPerFrame, totalMs)) {
            break;
        }
    }
    return frames;
}

std::vector<float> OfflineRenderer::RenderToMemory(const NoteArrays& notes, float speed,
                                                   double tailMs) {
    std::vector<float> samples;
    Render(notes, speed, tailMs, [&](const float* frames, std::size_t count) {
        samples.insert(samples.end(), frames, frames + 2 * count);
    });
    return samples;
}

bool OfflineRenderer::RenderToWav(const NoteArrays& notes, float speed, double tailMs,
                                  int descriptor, const std::string& name,
                                  const std::function<void(const PlaybackStep&)>& onStep,
                                  const Progress& progress) {
    // libsndfile writes a WAV past 4 GiB with its sizes wrapped round, so that readers see a
    // few seconds; such a render is refused before it starts. The slack covers the rendering
    // in whole chunks.
    constexpr double kMaxWavBytes = 4294967295.0 - 44.0;
    const double longest =
        (MelodyLength::Of(notes, speed) + tailMs) / 1000.0 * sampleRate() + 2.0 * kChunkFrames;
    if (longest * kBytesPerFrame > kMaxWavBytes) {
        throw SoundError("cannot write " + name + ": longer than a WAV file can hold (4 GiB)");
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(synth_->sampleRate());
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndFilePtr file(sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE), sf_close);
    if (!file) {
        throw SoundError("cannot write " + name + ": " + sf_strerror(nullptr));
    }
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    bool failed = false;
    bool complete = true;
    const Progress goOn = [&](double renderedMs, double totalMs) {
        complete = !progress || progress(renderedMs, totalMs);
        return complete && !failed;
    };
    Render(
        notes, speed, tailMs,
        [&](const float* frames, std::size_t count) {
            const auto wanted = static_cast<sf_count_t>(count);
            failed = failed || sf_writef_float(file.get(), frames, wanted) != wanted;
        },
        onStep, goOn);
    if (failed || sf_close(file.release()) != 0) {
        throw SoundError("cannot write " + name + ": the disk may be full");
    }
    return complete;
}

} // namespace korrin
