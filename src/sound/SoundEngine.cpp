#include "sound/SoundEngine.h"

#include "sound/FluidLog.h"
#include "sound/PulseOutput.h"
#include "sound/SoundError.h"
#include "sound/SoundFontLocator.h"
#include "sound/Synthesizer.h"
#include "sound/SynthesizerFluid.h"

#ifdef KORRIN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

constexpr int kDefaultPeriodSize = SoundOptions::kDefaultPeriodSize;
constexpr int kPeriods = SoundOptions::kPeriods;
// Steps are handed to the sequencer this long before their time, plus two driver buffers:
// enough that the synthesizer has them before it renders the block they fall in.
constexpr double kMinimumLeadMs = 100.0;
// FluidSynth renders and applies events in blocks of this many frames.
constexpr double kBlockFrames = 64.0;
// While a melody plays, the sound server holds this much audio ahead of the listener: on a
// busy machine the audio thread is now and then kept waiting for tens of milliseconds (26 ms
// seen on a virtual machine with two busy loops), and a shallower buffer runs dry then. A
// melody's steps are stamped ahead of time, so the depth delays its start and nothing else.
constexpr double kMelodyDepthMs = 60.0;
// Steps scheduled this recently keep the buffer deep (a step is handed over at most the lead
// before its time, so none is still pending by then); after that a key press is heard with
// the shallow buffer of the settings again.
constexpr double kMelodyDepthHoldMs = 4000.0;

#ifdef KORRIN_HAVE_ALSA
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA's library prints its own errors (no card, unknown PCM) straight to stderr while
// FluidSynth tries it; FluidSynth's message about the same failure is in the status already.
void QuietenAlsa() {
#ifdef KORRIN_HAVE_ALSA
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
#endif
}

// Below FluidSynth's own audio thread (audio.realtime-prio, 60 by default).
constexpr int kDriverOpeningPriority = 50;

// The threads a driver starts while it opens (libpulse's main loop, which carries every buffer
// to the server) take the scheduling of the thread that opens it. Opened from a real-time
// thread, they keep the stream fed on a busy machine; without the right to it, nothing changes.
class RealTimeWhileOpening {
public:
    RealTimeWhileOpening() {
        if (pthread_getschedparam(pthread_self(), &policy_, &param_) != 0) {
            return;
        }
        sched_param realTime{};
        realTime.sched_priority = kDriverOpeningPriority;
        raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    }
    ~RealTimeWhileOpening() {
        if (raised_) {
            pthread_setschedparam(pthread_self(), policy_, &param_);
        }
    }
    RealTimeWhileOpening(const RealTimeWhileOpening&) = delete;
    RealTimeWhileOpening& operator=(const RealTimeWhileOpening&) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool raised_ = false;
};

double SteadyNowMs() {
    const std::chrono::duration<double, std::milli> now =
        std::chrono::steady_clock::now().time_since_epoch();
    return now.count();
}

std::vector<std::string> DriversToTry(const SoundOptions& options) {
    if (!options.audioDriver.empty()) {
        return {options.audioDriver};
    }
    if (const char* chosen = std::getenv("KORRINMUSIC_AUDIO_DRIVER");
        chosen != nullptr && *chosen != '\0') {
        return {chosen};
    }
    // Debian's FluidSynth has no PipeWire driver; PipeWire desktops serve pulseaudio.
    return {"pulseaudio", "alsa"};
}

FluidSettingsPtr MakeSettings(const SoundOptions& options, int periodSize) {
    FluidSettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (!settings) {
        throw SoundError("FluidSynth could not create its settings");
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", options.sampleRate);
    // Every sample is loaded with the SoundFont. Loading only the instruments in use would save
    // memory with large SoundFonts, but FluidSynth (2.3, and later releases up to 2.4.3) then
    // plays stray data past the end of samples that have no silence after them: with TimGM6mb,
    // Woodblock, Bird Tweet, Telephone Ring and more click 100-500 ms into each note. Loaded
    // whole, our sound equals that of fluidsynth's own player sample for sample.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 0);
    fluid_settings_setint(settings.get(), "audio.period-size", periodSize);
    fluid_settings_setint(settings.get(), "audio.periods", kPeriods);
    if (!options.driverFile.empty()) {
        fluid_settings_setstr(settings.get(), "audio.file.name", options.driverFile.c_str());
    }
    return settings;
}

std::string JoinLog(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) {
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

} // namespace

struct SoundEngine::Running {
    // Declared before the outputs so that the outputs, which pull from it, go first.
    std::unique_ptr<Synthesizer> synth;
    // PulseAudio through our own output; any other driver through FluidSynth's.
    std::unique_ptr<PulseOutput> pulse;
    FluidAudioDriverPtr driver{nullptr, delete_fluid_audio_driver};
    double bufferMs = 0.0;
    // The audio goes to a listener as it is rendered and a stall of the audio thread is lost
    // time (ALSA restarts the stream after an underrun). The file driver's file is its own
    // timeline: what it falls behind, it catches up on; so is our PulseAudio stream, which
    // drops what comes too late instead of playing it late.
    bool heardLive = false;
    // When the playback last handed over a step (steady clock), for the depth of the buffer.
    std::atomic<double> lastStepMs{-kMelodyDepthHoldMs};

    bool Opened() const { return pulse != nullptr || driver != nullptr; }
    double MelodyDepthMs() const { return std::max(kMelodyDepthMs, bufferMs); }
    // Asked on the audio thread for every block, so it takes no lock.
    double WantedDepthMs() const {
        const bool melody =
            SteadyNowMs() - lastStepMs.load(std::memory_order_relaxed) < kMelodyDepthHoldMs;
        return melody ? MelodyDepthMs() : bufferMs;
    }
    void OpenPulse(int periodSize) {
        PulseOutput::Options options;
        options.sampleRate = synth->sampleRate();
        // Key presses are taken in at the start of each block: half a period apart.
        options.blockFrames = std::max(SoundOptions::kMinPeriodSize, periodSize / 2);
        options.depthMs = bufferMs;
        pulse = std::make_unique<PulseOutput>(options, [this](float* interleaved, int frames) {
            synth->renderInterleaved(interleaved, frames);
            return WantedDepthMs();
        });
    }
};

SoundEngine::SoundEngine(SoundOptions options) : options_(std::move(options)) {
    // The synthesizer starts on the default instrument, told explicitly.
    notes_.programChange(0);
}

SoundEngine::~SoundEngine() {
    if (starter_.joinable()) {
        starter_.join();
    }
    notes_.attach(nullptr);
    if (Running* running = live_.exchange(nullptr)) {
        running->synth->allNotesOff();
    }
    if (running_) {
        running_->pulse.reset();
        running_->driver.reset();
        running_->synth.reset();
    }
}

void SoundEngine::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) {
            return;
        }
        started_ = true;
    }
    SoundStatus status;
    try {
        status = Open();
    } catch (const SoundError& error) {
        status.state = SoundState::NoAudioDevice;
        status.detail = std::string(error.what()) + ". Sound stays off.";
    }
    std::lock_guard lock(mutex_);
    if (status.ok()) {
        notes_.attach(running_->synth.get());
        live_.store(running_.get(), std::memory_order_release);
    }
    status_ = std::move(status);
}

SoundStatus SoundEngine::Open() {
    FluidLog::Install();
    FluidLog::Take();
    SoundStatus status;
    const SoundFontLocator::Result font = SoundFontLocator::Find(options_.soundFont);
    if (font.path.empty()) {
        status.state = SoundState::NoSoundFont;
        status.detail = SoundFontLocator::NotFoundMessage(font);
        return status;
    }
    status.soundFont = font.path;
    const int periodSize = options_.periodSize > 0 ? options_.periodSize : kDefaultPeriodSize;
    auto running = std::make_unique<Running>();
    running->synth = std::make_unique<Synthesizer>(
        std::make_unique<Synthesizer::Fluid>(MakeSettings(options_, periodSize)));
    std::string error;
    if (!running->synth->loadSoundFont(font.path, error)) {
        status.state = SoundState::NoSoundFont;
        status.fluidLog = FluidLog::Take();
        status.detail = error + " (" + JoinLog(status.fluidLog) +
                        "). Install 'fluid-soundfont-gm', or set KORRINMUSIC_SOUNDFONT to a "
                        "working .sf2 or .sf3 file.";
        return status;
    }
    running->bufferMs = 1000.0 * periodSize * kPeriods / running->synth->sampleRate();
    std::string failures;
    QuietenAlsa();
    const RealTimeWhileOpening realTime;
    for (const std::string& name : DriversToTry(options_)) {
        std::string failure;
        if (name == "pulseaudio") {
            try {
                running->OpenPulse(periodSize);
            } catch (const SoundError& pulseError) {
                failure = pulseError.what();
            }
        } else {
            Synthesizer::Fluid& fluid = running->synth->fluid();
            fluid_settings_setstr(fluid.settings.get(), "audio.driver", name.c_str());
            running->driver.reset(new_fluid_audio_driver(fluid.settings.get(), fluid.synth.get()));
        }
        if (running->Opened()) {
            status.audioDriver = name;
            break;
        }
        const std::vector<std::string> log = FluidLog::Take();
        status.fluidLog.insert(status.fluidLog.end(), log.begin(), log.end());
        if (failure.empty()) {
            failure = log.empty() ? std::string("failed") : log.back();
        }
        failures += (failures.empty() ? "" : "; ") + name + ": " + failure;
    }
    if (!running->Opened()) {
        status.state = SoundState::NoAudioDevice;
        status.detail = "No audio output could be opened (" + failures +
                        "). Sound stays off. Check that the desktop's sound server runs, or "
                        "choose another FluidSynth driver with KORRINMUSIC_AUDIO_DRIVER "
                        "(pulseaudio, alsa, jack, sdl2, file).";
        return status;
    }
    running->heardLive = running->driver != nullptr && status.audioDriver != "file";
    const std::vector<std::string> log = FluidLog::Take();
    status.fluidLog.insert(status.fluidLog.end(), log.begin(), log.end());
    status.state = SoundState::Ok;
    running_ = std::move(running);
    return status;
}

void SoundEngine::startInBackground(std::function<void(const SoundStatus&)> onReady) {
    if (starter_.joinable()) {
        return;
    }
    starter_ = std::thread([this, onReady = std::move(onReady)] {
        start();
        if (onReady) {
            onReady(status());
        }
    });
}

SoundStatus SoundEngine::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void SoundEngine::noteOn(int note, int velocity) {
    notes_.noteOn(note, velocity);
}

void SoundEngine::noteOff(int note) {
    notes_.noteOff(note);
}

void SoundEngine::programChange(int program) {
    // Under the lock, so that a change racing start() is never lost between the two.
    std::lock_guard lock(mutex_);
    notes_.programChange(program);
}

StepScheduler* SoundEngine::stepScheduler() {
    return live_.load(std::memory_order_acquire) != nullptr ? this : nullptr;
}

// The sequencer's clock says how much audio has been rendered, in whole milliseconds, and
// the next block to render starts up to one block after it. A step stamped with that time
// would already be late, so "now" is the first time that still lies ahead of the next block.
double SoundEngine::clockMs() {
    Running* running = live_.load(std::memory_order_acquire);
    if (running == nullptr) {
        return 0.0;
    }
    return running->synth->clockMs() + 1.0 + kBlockFrames * 1000.0 / running->synth->sampleRate();
}

double SoundEngine::realTimeMs() {
    Running* running = live_.load(std::memory_order_acquire);
    if (running == nullptr || !running->heardLive) {
        return clockMs();
    }
    return SteadyNowMs();
}

double SoundEngine::leadMs() {
    Running* running = live_.load(std::memory_order_acquire);
    if (running == nullptr) {
        return kMinimumLeadMs;
    }
    // A buffer that deepens renders ahead at once: the steps must be there before it does.
    const double deepestMs = running->pulse ? running->MelodyDepthMs() : running->bufferMs;
    return kMinimumLeadMs + 2.0 * deepestMs;
}

double SoundEngine::outputDelayMs() {
    Running* running = live_.load(std::memory_order_acquire);
    if (running == nullptr) {
        return 0.0;
    }
    return running->pulse ? running->pulse->depthMs() : running->bufferMs;
}

void SoundEngine::schedule(const PlaybackStep& step) {
    if (Running* running = live_.load(std::memory_order_acquire)) {
        running->lastStepMs.store(SteadyNowMs(), std::memory_order_relaxed);
        running->synth->schedule(step);
    }
}

std::size_t SoundEngine::pendingCount() {
    Running* running = live_.load(std::memory_order_acquire);
    return running != nullptr ? running->synth->pendingCount() : 0;
}

std::size_t SoundEngine::cancelPending() {
    Running* running = live_.load(std::memory_order_acquire);
    return running != nullptr ? running->synth->cancelPending() : 0;
}

} // namespace korrin
