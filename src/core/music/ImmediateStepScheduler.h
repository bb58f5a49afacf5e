#pragma once

#include "music/StepScheduler.h"

#include <chrono>

namespace korrin {

class NoteOutput;

// For outputs that can only sound a note now (a recording output in tests, or none at all):
// the system's steady clock keeps time and every step is performed the moment it is handed
// over, which the playback thread does when the step is due.
class ImmediateStepScheduler : public StepScheduler {
public:
    explicit ImmediateStepScheduler(NoteOutput* output) : output_(output) {}

    double clockMs() override;
    double leadMs() override { return 0.0; }
    double outputDelayMs() override { return 0.0; }
    void schedule(const PlaybackStep& step) override;
    std::size_t pendingCount() override { return 0; }
    std::size_t cancelPending() override { return 0; }

private:
    NoteOutput* output_;
    const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

} // namespace korrin
