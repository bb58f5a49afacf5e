#include "music/PlaybackCursor.h"

#include <algorithm>

namespace korrin {

double PlaybackCursor::NextStepMs(const NoteArrays& notes, float speed) const {
    const std::size_t previous = entry_ - 1;
    const double duration =
        previous < notes.duration.size() ? static_cast<double>(notes.duration[previous]) : 0.0;
    return previousStartMs_ + duration / static_cast<double>(speed);
}

std::optional<PlaybackStep> PlaybackCursor::Next(const NoteArrays& notes, float speed,
                                                 double notBeforeMs) {
    if (finished_) {
        return std::nullopt;
    }
    PlaybackStep step;
    step.offsetMs = std::max(NextStepMs(notes, speed), notBeforeMs);
    if (entry_ > notes.upperBound() && loop_ && notes.upperBound() > 0) {
        // Round again: the step that would have been the final one starts entry 1 instead,
        // ending the last note first as any entry does.
        entry_ = 1;
    }
    if (entry_ > notes.upperBound()) {
        // The end: the last note is ended whatever it was (note 0 with velocity 0 is harmless).
        step.add({lpitch_, 0});
        if (noteZeroSounding_ && lpitch_ != 0) {
            step.add({0, 0});
        }
        noteZeroSounding_ = false;
        step.final = true;
        finished_ = true;
        return step;
    }
    if (lpitch_ != 0) {
        step.add({lpitch_, 0});
    }
    PlayNextNote(notes, entry_, step);
    step.entry = entry_;
    previousStartMs_ = step.offsetMs;
    ++entry_;
    return step;
}

void PlaybackCursor::PlayNextNote(const NoteArrays& notes, std::size_t i, PlaybackStep& step) {
    step.add({notes.pitch[i], notes.velocity[i]});
    lpitch_ = notes.pitch[i];
    if (lpitch_ == 0) {
        noteZeroSounding_ = notes.velocity[i] > 0;
    }
}

} // namespace korrin
