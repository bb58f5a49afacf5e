#pragma once

#include "RecordingOutput.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"

#include <mutex>
#include <vector>

namespace korrin::test {

// A sequencer whose clock stands still until the test moves it. Steps are performed (on the
// recording) once the clock reaches them, as a synthesizer would render them.
class FakeClockOutput : public RecordingOutput, public StepScheduler {
public:
    FakeClockOutput(double leadMs, double outputDelayMs) : lead_(leadMs), delay_(outputDelayMs) {}

    StepScheduler* stepScheduler() override { return this; }
    double clockMs() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    double leadMs() override { return lead_; }
    double outputDelayMs() override { return delay_; }
    void schedule(const PlaybackStep& step) override {
        std::lock_guard lock(mutex_);
        scheduled_.push_back(step);
        pending_.push_back(step);
        PerformDue();
    }
    std::size_t cancelPending() override {
        std::lock_guard lock(mutex_);
        const std::size_t dropped = pending_.size();
        pending_.clear();
        return dropped;
    }

    void setClock(double ms) {
        std::lock_guard lock(mutex_);
        now_ = ms;
        PerformDue();
    }
    std::vector<PlaybackStep> scheduled() {
        std::lock_guard lock(mutex_);
        return scheduled_;
    }

private:
    void PerformDue() {
        while (!pending_.empty() && pending_.front().timeMs <= now_) {
            PerformStep(pending_.front(), this);
            pending_.erase(pending_.begin());
        }
    }

    const double lead_;
    const double delay_;
    std::mutex mutex_;
    double now_ = 0.0;
    std::vector<PlaybackStep> scheduled_;
    std::vector<PlaybackStep> pending_;
};

} // namespace korrin::test
