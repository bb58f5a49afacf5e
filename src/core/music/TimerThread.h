#pragma once

#include "music/ImmediateStepScheduler.h"
#include "music/PlaybackCursor.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace korrin {

class MusicBox;

// The thread of one playback. It hands the steps of the note arrays to the output's scheduler
// as far ahead as the scheduler needs, sleeps on the box's condition variable until the next
// step is due to be handed over (woken early by Stop and SetSpeed), and ends when the last
// note has been heard or a stop was asked for. All state below is guarded by the box's
// playback mutex.
class TimerThread {
public:
    // Plays `notes`, a copy of the box's entries from `firstEntry` on (the box's numbering is
    // kept for EntryHeardNow); a looping playback goes round until stopped.
    TimerThread(MusicBox& box, NoteArrays notes, std::size_t firstEntry = 1, bool loop = false);
    // Joins the thread; see Join.
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void Start();
    // Waits for the thread to end. Called from the thread itself (a DonePlaying handler that
    // starts the next playback), it lets the thread finish on its own instead: the thread
    // touches nothing of this object after raising DonePlaying.
    void Join();

    // What is being heard now, on the scheduler's clock less its output delay: the box's entry
    // (0 for nothing), with its pitch and velocity. Called under the box's playback mutex.
    struct Heard {
        std::size_t entry = 0;
        std::int32_t pitch = 0;
        std::int32_t velocity = 0;
    };
    Heard EntryHeardNow() const;

    MusicBox* np;
    // Pitch of the entry started last; 0 means nothing to end.
    std::int32_t lpitch = 0;
    // Set by Stop; the thread ends every note, drops what is queued and ends.
    bool StopNext = false;
    // Set by SetSpeed; the thread re-times everything not yet performed.
    bool speedChanged = false;

private:
    // A step handed to the scheduler, with the cursor before it to wind back to.
    struct QueuedStep {
        double offsetMs;
        PlaybackCursor before;
        std::size_t entry; // in notes_; 0 for the final step
    };

    void Run();
    void QueueDueSteps(double horizonMs, float speed);
    // Takes back every step the scheduler has not performed yet.
    void TakeBackPending();
    void ObeyStop();
    void ForgetPerformed(double nowMs);
    void WaitForNextDeadline(std::unique_lock<std::mutex>& lock, double nowMs, float speed);
    double LeadMs() const;

    std::optional<ImmediateStepScheduler> ownScheduler_;
    StepScheduler* scheduler_;
    NoteArrays notes_;
    std::size_t entryOffset_;
    bool loop_;
    PlaybackCursor cursor_;
    std::deque<QueuedStep> queued_;
    double originMs_ = 0.0;
    double notBeforeMs_ = 0.0;
    double endMs_ = 0.0;
    std::thread thread_;
};

} // namespace korrin
