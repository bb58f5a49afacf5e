#include "sound/TracingOutput.h"

namespace korrin {

// Only a target that schedules can be traced by step; the others get their notes when due,
// which the playback thread handles without us.
StepScheduler* TracingOutput::stepScheduler() {
    return target_.stepScheduler() != nullptr ? this : nullptr;
}

void TracingOutput::schedule(const PlaybackStep& step) {
    observer_(step);
    scheduler().schedule(step);
}

} // namespace korrin
