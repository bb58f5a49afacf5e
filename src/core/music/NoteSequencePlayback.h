#pragma once

#include "music/ImmediateStepScheduler.h"
#include "music/PlaybackStep.h"

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korrin {

class NoteOutput;
class StepScheduler;

// A note call at a time since the playback started: velocity above 0 starts the note, 0 ends
// it.
struct TimedNoteCall {
    double atMs = 0.0;
    NoteCall call;
    bool operator==(const TimedNoteCall&) const = default;
};

// Plays a list of timed note calls, any number sounding at once, on one output: the calls go
// to the output's step scheduler as playback steps (or, without one, are sent when due), as
// the editor's playback does with its single line of notes. One playback at a time; every
// member may be called from any thread but the playback's own (DonePlaying excepted, which
// must not block).
class NoteSequencePlayback {
public:
    // A few hundred steps cover the scheduler's lead for any music a person hears, and keep
    // what Stop takes back small however many calls fall at one instant.
    static constexpr std::size_t kMaxPendingSteps = 256;

    // `output` must outlive this object; null plays silently on the system clock.
    explicit NoteSequencePlayback(NoteOutput* output);
    // Stops a running playback and waits for its thread.
    ~NoteSequencePlayback();
    NoteSequencePlayback(const NoteSequencePlayback&) = delete;
    NoteSequencePlayback& operator=(const NoteSequencePlayback&) = delete;

    // Sends `program` (0-127; anything else sends nothing) at once, then plays `calls`, which
    // are in time order, on a new thread; returns at once. A running playback is stopped
    // first.
    void Play(std::vector<TimedNoteCall> calls, std::optional<int> program);
    // Ends the playback before returning: calls not performed yet are dropped, every note it
    // started is ended and the thread has finished. No DonePlaying.
    void Stop();
    // True from Play until the playback has ended, by Stop or by reaching its end.
    bool isPlaying() const;
    // Called once at the natural end, after the last call has been heard, from the playback's
    // thread.
    void setDonePlayingHandler(std::function<void()> handler);

private:
    void Run();
    // Hands over, without the lock, the calls due by `horizonMs` that fit under the bound.
    bool HandOverDue(std::unique_lock<std::mutex>& lock, double horizonMs);
    void EndStartedNotes();
    void Join();

    NoteOutput* output_;
    std::optional<ImmediateStepScheduler> ownScheduler_;
    StepScheduler* scheduler_;

    mutable std::mutex mutex_;
    bool playing_ = false;
    bool stopNext_ = false;
    std::function<void()> donePlaying_;
    std::vector<TimedNoteCall> calls_;
    std::size_t next_ = 0;
    double originMs_ = 0.0;
    // Pitches this playback has handed a start of to the scheduler: what Stop ends.
    std::bitset<128> started_;
    std::thread thread_;
};

} // namespace korrin
