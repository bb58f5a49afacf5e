/*
 * Replays a step's stored calls one by one; a step without calls sends nothing.
 */
#include "music/PlaybackStep.h"

#include "music/NotePlayer.h"

namespace korrin {

void PerformStep(const PlaybackStep& step, NoteOutput* output) {
    for (std::uint8_t i = 0; i < step.callCount; ++i) {
        NotePlayer::Send(output, step.calls[i].note, step.calls[i].velocity);
    }
}

} // namespace korrin
