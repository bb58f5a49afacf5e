#pragma once

#include "RecordingOutput.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace korrin::test {

// A sequencer whose clock stands still until the test moves it. Steps are performed (on the
// recording) once the clock reaches them, as a synthesizer would render them: by default as
// soon as they are handed over or the clock moves; with `rendersOnlyWhenTold`, only when the
// test calls render() or setClock(), as a synthesizer whose audio thread is late.
class FakeClockOutput : public RecordingOutput, public StepScheduler {
public:
    FakeClockOutput(double leadMs, double outputDelayMs, bool rendersOnlyWhenTold = false)
        : lead_(leadMs), delay_(outputDelayMs), rendersOnlyWhenTold_(rendersOnlyWhenTold) {}

    StepScheduler* stepScheduler() override { return this; }
    double clockMs() override {
        std::lock_guard lock(mutex_);
        return now_;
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

    // Moves the clock; with `render` off the steps it passes stay pending (a stalled synth).
    void setClock(double ms, bool render = true) {
        std::lock_guard lock(mutex_);
        now_ = ms;
        if (render) {
            PerformDue();
        }
    }
    void render() {
        std::lock_guard lock(mutex_);
        PerformDue();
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
    std::vector<PlaybackStep> scheduled_;
    std::vector<PlaybackStep> performed_;
    bool keepScheduled_ = true;
    bool keepPerformed_ = true;
    std::deque<PlaybackStep> pending_;
    std::size_t mostPending_ = 0;
};

} // namespace korrin::test
