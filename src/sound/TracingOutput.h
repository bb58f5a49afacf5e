#pragma once

#include "music/NoteOutput.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"

#include <functional>

namespace korrin {

// Passes everything on to another output and reports each playback step as it is scheduled,
// with its time from the start of the playback (korrinmusic-cli's --trace).
class TracingOutput : public NoteOutput, public StepScheduler {
public:
    using Observer = std::function<void(const PlaybackStep&)>;
    TracingOutput(NoteOutput& target, Observer observer)
        : target_(target), observer_(std::move(observer)) {}

    void noteOn(int note, int velocity) override { target_.noteOn(note, velocity); }
    void noteOff(int note) override { target_.noteOff(note); }
    void programChange(int program) override { target_.programChange(program); }
    StepScheduler* stepScheduler() override;

    double clockMs() override { return scheduler().clockMs(); }
    double realTimeMs() override { return scheduler().realTimeMs(); }
    double leadMs() override { return scheduler().leadMs(); }
    double outputDelayMs() override { return scheduler().outputDelayMs(); }
    void schedule(const PlaybackStep& step) override;
    std::size_t pendingCount() override { return scheduler().pendingCount(); }
    std::size_t cancelPending() override { return scheduler().cancelPending(); }

private:
    StepScheduler& scheduler() { return *target_.stepScheduler(); }

    NoteOutput& target_;
    Observer observer_;
};

} // namespace korrin
