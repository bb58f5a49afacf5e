#include "music/StepScheduler.h"

#include <algorithm>
#include <chrono>

namespace korrin {
namespace {

// A clock that advances in steps (an audio clock moves once per driver period) can leave a
// deadline unmet after waking, and a scheduler holding its fill of steps empties only as it
// performs them; polling this often is cheap and never busy.
constexpr double kStalledClockPollMs = 2.0;
// Bounds a single sleep, so that a scheduler clock running apart from the system clock is
// re-read now and then even during a note that lasts for days.
constexpr double kLongestSleepMs = 500.0;

} // namespace

void StepScheduler::waitUntil(std::unique_lock<std::mutex>& lock, double deadlineMs) {
    double waitMs = deadlineMs - clockMs();
    waitMs = waitMs > 0.0 ? std::min(waitMs, kLongestSleepMs) : kStalledClockPollMs;
    wakeUp_.wait_for(lock, std::chrono::duration<double, std::milli>(waitMs));
}

void StepScheduler::wake() {
    wakeUp_.notify_all();
}

} // namespace korrin
