#pragma once

#include "music/ImmediateStepScheduler.h"
#include "music/PlaybackCursor.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korrin {

class NoteOutput;
class Transport;

// The thread of one playback. It hands the steps of the note arrays to the output's scheduler
// as far ahead as the scheduler needs, but never more than a few hundred at a time, waits on
// the scheduler until the next step is due to be handed over (woken early by Stop and
// SetSpeed), and ends when the last note has been heard or a stop was asked for. All state
// below is guarded by the transport's mutex; the thread lets go of it while it hands steps
// over.
class TimerThread {
public:
    // Notes of 0 ms all fall due at once, so the lead alone would hand a scheduler millions of
    // steps: its queue and ours would take memory by the gigabyte and Stop would spend seconds
    // taking them back. A few hundred steps still cover the lead of any melody a person hears
    // (a 64th note at the fastest tempo lasts tens of milliseconds).
    static constexpr std::size_t kMaxPendingSteps = 256;

    // Plays `notes`, a copy of the box's entries from `firstEntry` on (the box's numbering is
    // kept for EntryHeardNow), on `output`, at `speed` until told otherwise; a looping playback
    // goes round until stopped.
    TimerThread(Transport& transport, NoteOutput* output, NoteArrays notes, float speed,
                std::size_t firstEntry = 1, bool loop = false);
    // Joins the thread; see Join.
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void Start();
    // Waits for the thread to end.
    // Called from the thread itself (a DonePlaying handler that starts the next playback), it
    // lets the thread finish on its own instead: the thread touches nothing of this object
    // after raising DonePlaying.
    void Join();

    // What is being heard now, on the scheduler's clock less its output delay: the box's entry
    // (0 for nothing), with its pitch and velocity. Called under the transport's mutex.
    struct Heard {
        std::size_t entry = 0;
        std::int32_t pitch = 0;
        std::int32_t velocity = 0;
    };
    Heard EntryHeardNow() const;
    // From now on the playback goes at `speed`: the entry heard now and all after it take it.
    // Called under the transport's mutex, which then wakes the thread.
    void ChangeSpeed(float speed);
    // Ends the thread's wait, so that it looks at what was changed under the mutex.
    void WakeUp();

    // Pitch of the entry started last; 0 means nothing to end.
    std::int32_t lpitch = 0;
    // Set by Stop; the thread ends every note, drops what is queued and ends.
    bool StopNext = false;

private:
    // A step handed to the scheduler, with the cursor before it to wind back to.
    struct QueuedStep {
        PlaybackStep step;
        PlaybackCursor before;
    };
    // A speed change that the cursor has not reached yet: steps due before `atMs` keep the
    // speed they had, the entry sounding at `atMs` and those after it take `speed`.
    struct SpeedChange {
        double atMs;
        float speed;
    };

    void Run();
    // Takes from the cursor the steps due by `horizonMs` that fit under the bounds, into
    // `batch`, to be handed over once the mutex is let go.
    void TakeDueSteps(double horizonMs, std::vector<PlaybackStep>& batch);
    PlaybackStep NextStep();
    double NextStepMs() const;
    // Puts a speed change into force once the cursor stands at the entry sounding at its time.
    void ApplyReachedSpeedChange();
    // Takes back every step the scheduler has not performed yet.
    void TakeBackPending();
    // After a speed change or a move of the origin: takes back the steps that lie after
    // `keepUntilMs`; those due by then are put into `batch` again, stamped from the origin.
    void TakeBackRetimed(std::vector<PlaybackStep>& batch, double keepUntilMs);
    void ObeyStop();
    // Moves the origin on the scheduler's clock by the time that clock has lost to (or gained
    // on) real time since the playback started, beyond its usual jitter; true if it moved.
    bool KeepToRealTime();
    void ForgetPerformed(double nowMs);
    void ReleaseNotes();
    void WaitForNextDeadline(std::unique_lock<std::mutex>& lock);
    double LeadMs() const;

    Transport& transport_;
    std::optional<ImmediateStepScheduler> ownScheduler_;
    StepScheduler* scheduler_;
    NoteArrays notes_;
    std::size_t entryOffset_;
    bool loop_;
    PlaybackCursor cursor_;
    float speed_;
    std::optional<SpeedChange> speedChange_;
    bool retimeNeeded_ = false;
    double retimeFromMs_ = 0.0;
    std::deque<QueuedStep> queued_;
    // Where offset 0 lies on the scheduler's clock and on the real clock.
    double originMs_ = 0.0;
    double realOriginMs_ = 0.0;
    double notBeforeMs_ = 0.0;
    double endMs_ = 0.0;
    std::thread thread_;
};

} // namespace korrin
