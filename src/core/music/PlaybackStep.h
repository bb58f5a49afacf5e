#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korrin {

class NoteOutput;

// One PlayNote call of a playback: velocity above 0 starts the note, 0 ends it.
struct NoteCall {
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    bool operator==(const NoteCall&) const = default;
};

// What a playback does at one instant: end the previous note (if any), then start the next
// entry; or, as the final step, end the last note. Built by PlaybackCursor, performed by a
// StepScheduler at `timeMs` on its own clock.
struct PlaybackStep {
    double timeMs = 0.0;   // on the scheduler's clock
    double offsetMs = 0.0; // since the playback started
    std::uint8_t callCount = 0;
    std::array<NoteCall, 2> calls{};
    bool final = false; // the step after the last entry
    // The entry of the played arrays this step starts; 0 for the final step.
    std::size_t entry = 0;

    void add(NoteCall call) { calls[callCount++] = call; }
};

// Sends the step's calls, in order, through the note player's range checks.
void PerformStep(const PlaybackStep& step, NoteOutput* output);

} // namespace korrin
