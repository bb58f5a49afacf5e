#pragma once

#include "music/PlaybackStep.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korrin {

// A copy of a MusicBox's note arrays, entry 0 being the placeholder.
struct NoteArrays {
    std::vector<std::int32_t> pitch{0};
    std::vector<std::int32_t> velocity{0};
    std::vector<std::int32_t> duration{0};

    std::size_t upperBound() const { return pitch.size() - 1; }
};

// Walks the note arrays by the playback's timing rule: entry i starts when entry i-1 has
// lasted Duration(i-1) / speed, counted from its scheduled start, so nothing drifts however
// late the steps are performed. The previous note is ended just before the next one starts
// (legato); after the last entry a final step ends the last note, unless the cursor loops. A cursor
// is a small value: copies of it are the points a playback can be wound back to when the speed
// changes.
class PlaybackCursor {
public:
    // A looping cursor starts again at entry 1 instead of taking the final step; it is meant
    // for arrays that last longer than 0 ms, else it would never get past an instant.
    explicit PlaybackCursor(bool loop = false) : loop_(loop) {}

    // Time of the next step, in ms since the start of the playback, with `speed` read now.
    double NextStepMs(const NoteArrays& notes, float speed) const;
    // Builds the next step (at least `notBeforeMs`) and moves past it; nothing after the final
    // step.
    std::optional<PlaybackStep> Next(const NoteArrays& notes, float speed,
                                     double notBeforeMs = 0.0);

    bool finished() const { return finished_; }
    // Pitch of the entry started last; 0 means nothing to end.
    std::int32_t lpitch() const { return lpitch_; }
    // A note 0 was started and nothing has ended it yet. As lpitch 0 means "nothing to end",
    // such a note is not ended by the next entry; the end of the playback (or a stop) ends it,
    // so that no note is left sounding.
    bool noteZeroSounding() const { return noteZeroSounding_; }
    // The entry the next step starts (upper bound + 1 for the final step).
    std::size_t entry() const { return entry_; }

private:
    // Adds entry i's PlayNote to the step and makes its pitch the one to end next.
    void PlayNextNote(const NoteArrays& notes, std::size_t i, PlaybackStep& step);

    std::size_t entry_ = 1;
    double previousStartMs_ = 0.0; // start of entry_ - 1; the placeholder "starts" at 0
    std::int32_t lpitch_ = 0;
    bool noteZeroSounding_ = false;
    bool finished_ = false;
    bool loop_ = false;
};

} // namespace korrin
