/*
 * Tells time as milliseconds since construction and performs each step on the output within the
 * call that hands it over.
 */
#include "music/ImmediateStepScheduler.h"

#include "music/PlaybackStep.h"

namespace korrin {

double ImmediateStepScheduler::clockMs() {
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - epoch_;
    return elapsed.count();
}

void ImmediateStepScheduler::schedule(const PlaybackStep& step) {
    PerformStep(step, output_);
}

} // namespace korrin
