/*
 * Pairs note-offs with note-ons through one first-in, first-out queue per pitch: Start appends to
 * it, and End takes from the front by advancing an index, so nothing is shifted.
 */
#include "smf/SoundingNotes.h"

namespace korrin {

void SoundingNotes::Start(std::uint8_t pitch, std::size_t note) {
    started_[pitch].push_back(note);
}

std::optional<std::size_t> SoundingNotes::End(std::uint8_t pitch) {
    std::vector<std::size_t>& started = started_[pitch];
    std::size_t& first = first_[pitch];
    if (first == started.size()) {
        return std::nullopt;
    }
    const std::size_t ended = started[first++];
    if (first == started.size()) {
        started.clear();
        first = 0;
    }
    return ended;
}

} // namespace korrin
