#pragma once

#include "RecordingOutput.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace korrin::test {

// A sequencer whose clock stands still until the test moves it. Steps are performed (on the
// recording) once the clock reaches them, as a synthesizer would render them: by default as
// soon as they are handed over or the clock moves; with `rendersOnlyWhenTold`, only when the
// test calls render() or setClock(), as a synthesizer whose audio thread is late.
//
// A playback thread waiting on it stays blocked until the test moves the clock, renders or
// the playback is woken (Stop, SetSpeed); waitIdle() lets the test wait until the thread has
// done everything it can do at the present time and waits again.
class FakeClockOutput : public RecordingOutput, public StepScheduler {
public:
    FakeClockOutput(double leadMs, double outputDelayMs, bool rendersOnlyWhenTold = false)
        : lead_(leadMs), delay_(outputDelayMs), rendersOnlyWhenTold_(rendersOnlyWhenTold) {}

    StepScheduler* stepScheduler() override { return this; }
    double clockMs() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // The clock plus whatever it has lost to stalls.
    double realTimeMs() override {
        std::lock_guard lock(mutex_);
        return now_ + lostMs_;
    }
    double leadMs() override { return lead_; }
    double outputDelayMs() override { return delay_; }
    void schedule(const PlaybackStep& step) override {
        std::lock_guard lock(mutex_);
        if (keepScheduled_) {
            scheduled_.push_back(step);
        }
        pending_.push_back(step);
        mostPending_ = std::max(mostPending_, pending_.size());
        if (!rendersOnlyWhenTold_) {
            PerformDue();
        }
    }
    std::size_t pendingCount() override {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    std::size_t cancelPending() override {
        std::lock_guard lock(mutex_);
        const std::size_t dropped = pending_.size();
        pending_.clear();
        return dropped;
    }

    void waitUntil(std::unique_lock<std::mutex>& lock, double /*deadlineMs*/) override {
        // Taken before the caller's lock is let go: whatever it changes under that lock after
        // this point wakes us through wake(), which needs mutex_.
        std::unique_lock own(mutex_);
        if (changed_) {
            // Something happened since the thread last looked: let it look again first.
            changed_ = false;
            return;
        }
        lock.unlock();
        ++waiting_;
        changedOrIdle_.notify_all();
        changedOrIdle_.wait(own, [this] { return changed_; });
        --waiting_;
        changed_ = false;
        own.unlock();
        lock.lock();
    }
    void wake() override {
        std::lock_guard lock(mutex_);
        Changed();
    }

    // Waits until a playback thread has handed over all it can at the present clock and waits
    // for the clock to move (or for a generous limit, reached only when the thread hangs or
    // has ended; then false).
    bool waitIdle() {
        std::unique_lock lock(mutex_);
        return changedOrIdle_.wait_for(lock, std::chrono::seconds(20),
                                       [this] { return waiting_ > 0 && !changed_; });
    }

    // Moves the clock; with `render` off the steps it passes stay pending (a stalled synth).
    void setClock(double ms, bool render = true) {
        std::lock_guard lock(mutex_);
        now_ = ms;
        if (render) {
            PerformDue();
        }
        Changed();
    }
    // Real time moves on by `ms` while the clock stands still, as an audio clock does while its
    // thread is starved; from then on the clock runs `ms` behind real time (ahead of it for a
    // negative `ms`).
    void stall(double ms) {
        std::lock_guard lock(mutex_);
        lostMs_ += ms;
        Changed();
    }
    // setClock, then waitIdle.
    bool advanceTo(double ms) {
        setClock(ms);
        return waitIdle();
    }
    void render() {
        std::lock_guard lock(mutex_);
        PerformDue();
        Changed();
    }
    std::vector<PlaybackStep> scheduled() {
        std::lock_guard lock(mutex_);
        return scheduled_;
    }
    std::size_t scheduledCount() {
        std::lock_guard lock(mutex_);
        return scheduled_.size();
    }
    // The steps performed so far, in order.
    std::vector<PlaybackStep> performed() {
        std::lock_guard lock(mutex_);
        return performed_;
    }
    // The most steps that were ever pending at once.
    std::size_t mostPending() {
        std::lock_guard lock(mutex_);
        return mostPending_;
    }
    // Stops recording steps, so that a long playback does not grow the recording.
    void stopRecordingSteps() {
        std::lock_guard lock(mutex_);
        scheduled_.clear();
        performed_.clear();
        keepScheduled_ = keepPerformed_ = false;
    }

private:
    void Changed() {
        changed_ = true;
        changedOrIdle_.notify_all();
    }
    void PerformDue() {
        while (!pending_.empty() && pending_.front().timeMs <= now_) {
            PerformStep(pending_.front(), this);
            if (keepPerformed_) {
                performed_.push_back(pending_.front());
            }
            pending_.pop_front();
        }
    }

    const double lead_;
    const double delay_;
    const bool rendersOnlyWhenTold_;
    std::mutex mutex_;
    double now_ = 0.0;
    double lostMs_ = 0.0;
    std::vector<PlaybackStep> scheduled_;
    std::vector<PlaybackStep> performed_;
    bool keepScheduled_ = true;
    bool keepPerformed_ = true;
    std::deque<PlaybackStep> pending_;
    std::size_t mostPending_ = 0;
    std::condition_variable changedOrIdle_;
    bool changed_ = false;
    int waiting_ = 0;
};

} // namespace korrin::test
