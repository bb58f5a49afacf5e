#pragma once

#include "music/NoteOutput.h"
#include "music/PlaybackStep.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace korrin {

// One FluidSynth synthesizer playing General MIDI on channel 0, with a sequencer on its
// sample timer: steps handed to schedule() are performed at the start of the 64-frame block
// their time falls in, however the audio is pulled from the synthesizer (an audio driver in
// real time, or render calls offline). Both the immediate note calls and the scheduled steps
// may come from any thread.
class Synthesizer : public NoteOutput {
public:
    // FluidSynth's objects (sound/SynthesizerFluid.h, for the library's own sources).
    struct Fluid;

    // Creates the synthesizer with the settings `fluid` holds (audio.* may still be changed
    // afterwards for a driver). Throws SoundError when FluidSynth cannot create it.
    explicit Synthesizer(std::unique_ptr<Fluid> fluid);
    // A synthesizer with FluidSynth's default settings at `sampleRate`, for offline rendering.
    explicit Synthesizer(double sampleRate);
    ~Synthesizer() override;
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Loads a SoundFont; on failure returns false and the reason in `error`.
    bool loadSoundFont(const std::string& path, std::string& error);

    void noteOn(int note, int velocity) override;
    void noteOff(int note) override;
    void programChange(int program) override;
    void allNotesOff();

    // The sequencer's clock: milliseconds of audio rendered so far.
    double clockMs();
    void schedule(const PlaybackStep& step);
    // How many scheduled steps have not been performed yet.
    std::size_t pendingCount();
    // Performs the queued steps whose time has come, now instead of at the start of the next
    // rendered block. For offline rendering only: steps of one instant then need not all be
    // queued at once.
    void PerformDueSteps();
    // Drops the steps not yet performed; returns how many.
    std::size_t cancelPending();

    // Renders `frames` frames and drops them: offline, the sequencer's clock moves only so.
    void renderAndDrop(int frames);
    // Renders `frames` stereo frames into `interleaved` (left, right, left, ...), for an
    // audio output of our own.
    void renderInterleaved(float* interleaved, int frames);

    Fluid& fluid() { return *fluid_; }
    double sampleRate() const { return sampleRate_; }

private:
    void PerformNextStep();

    std::unique_ptr<Fluid> fluid_;
    double sampleRate_ = 44100.0;

    // Steps queued on the sequencer, in order: each timer event performs the front one, so
    // steps that share a tick are still performed in the order of the queue.
    std::mutex stepsMutex_;
    struct QueuedStep {
        PlaybackStep step;
        unsigned int tick;
    };
    std::deque<QueuedStep> steps_;
    unsigned int lastQueuedTick_ = 0;
    unsigned int lastPerformedTick_ = 0;
};

} // namespace korrin
