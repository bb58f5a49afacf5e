#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace korrin {

struct PlaybackStep;

// Performs playback steps at times on its own clock, independently of when they were handed
// over. A synthesizer implements it with its sample-based sequencer, so that notes start on
// their own audio block however the audio driver buffers; without one, the playback thread
// performs each step itself when it is due (ImmediateStepScheduler).
// Every member may be called from any thread.
class StepScheduler {
public:
    virtual ~StepScheduler() = default;

    // Now, on the clock steps are stamped against, in milliseconds; never goes back.
    virtual double clockMs() = 0;
    // Now, on the clock the listener lives by, in milliseconds. An audio clock counts what has
    // been rendered: it stands still while the audio thread is starved and never makes that
    // time up, so everything after the stall would be heard late. A scheduler with such a
    // clock answers with the system's steady clock, and a playback keeps its steps on that
    // timeline. By default the scheduler's own clock, which then never stalls.
    virtual double realTimeMs() { return clockMs(); }
    // How far ahead of clockMs() a step must be handed over to be performed on time.
    virtual double leadMs() = 0;
    // How long after clockMs() passes a time the audio of that time is heard.
    virtual double outputDelayMs() = 0;
    // Queues a step; steps arrive in time order. Steps of one instant may be performed at
    // one time, in the order they were queued.
    virtual void schedule(const PlaybackStep& step) = 0;
    // How many queued steps have not been performed yet.
    virtual std::size_t pendingCount() = 0;
    // Drops every queued step that has not been performed yet and returns how many were
    // dropped (always the latest ones handed over).
    virtual std::size_t cancelPending() = 0;

    // Blocks the playback thread, which holds `lock` (let go meanwhile), until clockMs() may
    // have reached `deadlineMs` or wake() is called; may return early. By default it sleeps on
    // the system clock, re-reading clockMs() now and then.
    virtual void waitUntil(std::unique_lock<std::mutex>& lock, double deadlineMs);
    // Ends every waitUntil now. Callers change what the waiting thread looks at under its
    // lock first, so that the news is never missed.
    virtual void wake();

private:
    // Any lock: playbacks of different boxes may wait on one scheduler.
    std::condition_variable_any wakeUp_;
};

} // namespace korrin
