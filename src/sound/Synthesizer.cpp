#include "sound/Synthesizer.h"

#include "sound/SoundError.h"
#include "sound/SynthesizerFluid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace korrin {
namespace {

constexpr int kMelodyChannel = 0;

FluidSettingsPtr SettingsAt(double sampleRate) {
    FluidSettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (!settings) {
        throw SoundError("FluidSynth could not create its settings");
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    return settings;
}

// SoundFont files are read through these instead of FluidSynth's own stdio calls for one
// reason: a large SoundFont's samples arrive in one read of 100 MB and more into a fresh
// buffer, and on small pages the kernel spends most of the load (0.5 s of 1 s with FluidR3_GM)
// faulting that buffer in. Asking for huge pages on it first cuts the load to about 0.4 s.
constexpr fluid_long_long_t kHugePageReadBytes = fluid_long_long_t{4} << 20;

void* OpenSoundFontFile(const char* filename) {
    return std::fopen(filename, "rb");
}

void AdviseHugePages(void* buffer, fluid_long_long_t count) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(count)) / page * page;
    if (last > first) {
        // Only advice: where huge pages are not to be had, the read goes on as before.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

int ReadSoundFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    if (count >= kHugePageReadBytes) {
        AdviseHugePages(buffer, count);
    }
    const auto bytes = static_cast<std::size_t>(count);
    return std::fread(buffer, 1, bytes, static_cast<std::FILE*>(handle)) == bytes ? FLUID_OK
                                                                                  : FLUID_FAILED;
}

int SeekSoundFontFile(void* handle, fluid_long_long_t offset, int origin) {
    return fseeko(static_cast<std::FILE*>(handle), static_cast<off_t>(offset), origin) == 0
               ? FLUID_OK
               : FLUID_FAILED;
}

fluid_long_long_t TellSoundFontFile(void* handle) {
    return ftello(static_cast<std::FILE*>(handle));
}

int CloseSoundFontFile(void* handle) {
    return std::fclose(static_cast<std::FILE*>(handle)) == 0 ? FLUID_OK : FLUID_FAILED;
}

// FluidSynth's own SoundFont loader, reading through the calls above; tried before the one
// every synthesizer has.
void AddSoundFontLoader(fluid_settings_t* settings, fluid_synth_t* synth) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) {
        return; // the built-in loader still reads the file
    }
    fluid_sfloader_set_callbacks(loader, OpenSoundFontFile, ReadSoundFontFile, SeekSoundFontFile,
                                 TellSoundFontFile, CloseSoundFontFile);
    fluid_synth_add_sfloader(synth, loader); // the synthesizer owns it from here
}

} // namespace

Synthesizer::Synthesizer(double sampleRate)
    : Synthesizer(std::make_unique<Fluid>(SettingsAt(sampleRate))) {}

Synthesizer::Synthesizer(std::unique_ptr<Fluid> fluid) : fluid_(std::move(fluid)) {
    Fluid& f = *fluid_;
    f.synth.reset(new_fluid_synth(f.settings.get()));
    if (!f.synth) {
        throw SoundError("FluidSynth could not create a synthesizer");
    }
    AddSoundFontLoader(f.settings.get(), f.synth.get());
    fluid_settings_getnum(f.settings.get(), "synth.sample-rate", &sampleRate_);
    // Sample timer, not the system timer: the sequencer's time is the audio's time.
    f.sequencer.reset(new_fluid_sequencer2(0));
    if (!f.sequencer) {
        throw SoundError("FluidSynth could not create a sequencer");
    }
    f.synthClient = fluid_sequencer_register_fluidsynth(f.sequencer.get(), f.synth.get());
    f.stepClient = fluid_sequencer_register_client(f.sequencer.get(), "korrin-playback",
                                                   Fluid::OnStepDue, this);
    if (f.synthClient == FLUID_FAILED || f.stepClient == FLUID_FAILED) {
        throw SoundError("FluidSynth could not attach the sequencer to the synthesizer");
    }
}

Synthesizer::~Synthesizer() {
    Fluid& f = *fluid_;
    // Clients first, while the synthesizer they point to still exists.
    if (f.sequencer) {
        fluid_sequencer_remove_events(f.sequencer.get(), -1, -1, -1);
        if (f.stepClient != FLUID_FAILED) {
            fluid_sequencer_unregister_client(f.sequencer.get(), f.stepClient);
        }
        if (f.synthClient != FLUID_FAILED) {
            fluid_sequencer_unregister_client(f.sequencer.get(), f.synthClient);
        }
    }
    f.sequencer.reset();
    f.synth.reset();
}

void Synthesizer::renderAndDrop(int frames) {
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(static_cast<std::size_t>(frames));
    fluid_synth_write_float(fluid_->synth.get(), frames, left.data(), 0, 1, right.data(), 0, 1);
}

void Synthesizer::renderInterleaved(float* interleaved, int frames) {
    fluid_synth_write_float(fluid_->synth.get(), frames, interleaved, 0, 2, interleaved, 1, 2);
}

bool Synthesizer::loadSoundFont(const std::string& path, std::string& error) {
    if (fluid_synth_sfload(fluid_->synth.get(), path.c_str(), 1) == FLUID_FAILED) {
        error = "FluidSynth could not load the SoundFont " + path;
        return false;
    }
    return true;
}

void Synthesizer::noteOn(int note, int velocity) {
    fluid_synth_noteon(fluid_->synth.get(), kMelodyChannel, note, velocity);
}

void Synthesizer::noteOff(int note) {
    fluid_synth_noteoff(fluid_->synth.get(), kMelodyChannel, note);
}

void Synthesizer::programChange(int program) {
    fluid_synth_program_change(fluid_->synth.get(), kMelodyChannel, program);
}

void Synthesizer::allNotesOff() {
    fluid_synth_all_notes_off(fluid_->synth.get(), -1);
}

double Synthesizer::clockMs() {
    return static_cast<double>(fluid_sequencer_get_tick(fluid_->sequencer.get()));
}

void Synthesizer::schedule(const PlaybackStep& step) {
    FluidEventPtr event(new_fluid_event(), delete_fluid_event);
    if (!event) {
        return;
    }
    fluid_event_set_source(event.get(), -1);
    fluid_event_set_dest(event.get(), fluid_->stepClient);
    fluid_event_timer(event.get(), nullptr);
    unsigned int tick = 0;
    {
        std::lock_guard lock(stepsMutex_);
        const double wanted = std::max(0.0, std::round(step.timeMs));
        // Steps of one instant share its tick rather than being spread a tick apart: notes of
        // 0 ms would otherwise be played out one per millisecond, long after their time.
        tick = std::max(static_cast<unsigned int>(std::min(wanted, 4294967295.0)), lastQueuedTick_);
        steps_.push_back({step, tick});
        lastQueuedTick_ = tick;
    }
    // Outside our lock: the sequencer calls OnStepDue under its own lock, which then takes
    // ours, so holding ours while asking for the sequencer's would deadlock.
    if (fluid_sequencer_send_at(fluid_->sequencer.get(), event.get(), tick, 1) != FLUID_OK) {
        std::lock_guard lock(stepsMutex_);
        steps_.pop_back();
    }
}

std::size_t Synthesizer::pendingCount() {
    std::lock_guard lock(stepsMutex_);
    return steps_.size();
}

void Synthesizer::PerformDueSteps() {
    // The sample timer's sequencer starts at 0 ms, so its tick is the time it was last
    // advanced to; advancing it to that same time again delivers what is due and no more.
    fluid_sequencer_process(fluid_->sequencer.get(),
                            fluid_sequencer_get_tick(fluid_->sequencer.get()));
}

std::size_t Synthesizer::cancelPending() {
    // The sequencer calls OnStepDue under its own lock, and removing events takes that lock
    // too: once removed, no step of ours can still be on its way.
    fluid_sequencer_remove_events(fluid_->sequencer.get(), -1, fluid_->stepClient, -1);
    std::lock_guard lock(stepsMutex_);
    const std::size_t dropped = steps_.size();
    steps_.clear();
    lastQueuedTick_ = lastPerformedTick_;
    return dropped;
}

void Synthesizer::Fluid::OnStepDue(unsigned int, fluid_event_t* event, fluid_sequencer_t*,
                                   void* data) {
    if (fluid_event_get_type(event) != FLUID_SEQ_TIMER) {
        return;
    }
    static_cast<Synthesizer*>(data)->PerformNextStep();
}

void Synthesizer::PerformNextStep() {
    PlaybackStep step;
    {
        std::lock_guard lock(stepsMutex_);
        if (steps_.empty()) {
            return;
        }
        step = steps_.front().step;
        lastPerformedTick_ = steps_.front().tick;
        steps_.pop_front();
    }
    PerformStep(step, this);
}

} // namespace korrin
