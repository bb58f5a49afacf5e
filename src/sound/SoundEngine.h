#pragma once

#include "music/NoteOutput.h"
#include "music/StepScheduler.h"
#include "sound/DeferredNoteOutput.h"
#include "sound/SoundOptions.h"
#include "sound/SoundStatus.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korrin {

class Synthesizer;

// The note player's sound for a whole run: one FluidSynth synthesizer with a General MIDI
// SoundFont and an audio driver. It is the NoteOutput of both the piano keyboard (notes now)
// and playback (steps at stamped times, through stepScheduler()). PulseAudio is played
// through PulseOutput, with a buffer of the settings' size for the keyboard that deepens while
// a melody plays; the other drivers are FluidSynth's own.
//
// Constructing it does no work; start() finds and loads the SoundFont and opens the driver,
// which takes from a few to a few hundred milliseconds, so a GUI runs it with
// startInBackground(). Until then, and for good when the SoundFont or the audio device is
// missing, every call is accepted and nothing sounds; playback then keeps time by the system
// clock, so it behaves exactly as with sound. status() says which.
//
// Destroy playback (MusicBox) before the engine: it ends every note, then closes the driver,
// the synthesizer and its settings, in that order.
class SoundEngine : public NoteOutput, public StepScheduler {
public:
    explicit SoundEngine(SoundOptions options = {});
    ~SoundEngine() override;
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Loads the SoundFont and opens the audio driver, on the calling thread. Once only.
    void start();
    // start() on a thread of its own; `onReady` is then called from that thread with the
    // resulting status (a GUI posts it to its own thread).
    void startInBackground(std::function<void(const SoundStatus&)> onReady = {});
    SoundStatus status() const;
    const SoundOptions& options() const { return options_; }

    // NoteOutput: channel 0 of the synthesizer; silent until started.
    void noteOn(int note, int velocity) override;
    void noteOff(int note) override;
    void programChange(int program) override;
    StepScheduler* stepScheduler() override;

    // StepScheduler, on the synthesizer's audio clock (only offered once sound is Ok).
    double clockMs() override;
    // The system's steady clock while one of FluidSynth's drivers plays (ALSA, JACK...): it
    // lets playback ride out stalls of the audio thread, after which such a driver plays on
    // late. Our PulseAudio output drops late audio instead and renders the lost time again,
    // so its audio clock keeps to real time by itself.
    double realTimeMs() override;
    double leadMs() override;
    double outputDelayMs() override;
    void schedule(const PlaybackStep& step) override;
    std::size_t pendingCount() override;
    std::size_t cancelPending() override;

private:
    struct Running;
    SoundStatus Open();

    const SoundOptions options_;
    mutable std::mutex mutex_; // guards status_ and the switch to sounding
    SoundStatus status_;
    bool started_ = false;
    // The note calls: silent until the synthesizer sounds.
    DeferredNoteOutput notes_;
    std::unique_ptr<Running> running_;    // set once, when sound is Ok
    std::atomic<Running*> live_{nullptr}; // running_ for the scheduler, without the lock
    std::thread starter_;
};

} // namespace korrin
