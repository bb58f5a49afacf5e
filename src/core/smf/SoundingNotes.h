#pragma once

#include "smf/MidiBytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korrin {

// The notes of one channel still sounding, per pitch, oldest first: a note-off ends the oldest
// note of its pitch, as every reader of a track pairs them. Notes are known by their index in
// the caller's list.
class SoundingNotes {
public:
    // `pitch` is at most MidiBytes::kHighestDataValue.
    void Start(std::uint8_t pitch, std::size_t note);
    // Ends the oldest note sounding at `pitch` and returns it; nullopt when none sounds.
    std::optional<std::size_t> End(std::uint8_t pitch);

private:
    static constexpr std::size_t kPitches = MidiBytes::kHighestDataValue + 1;
    // Per pitch the notes started, those before first_ already ended. A pitch whose notes
    // have all ended starts again from empty, so it holds only notes that overlap.
    std::array<std::vector<std::size_t>, kPitches> started_;
    std::array<std::size_t, kPitches> first_{};
};

} // namespace korrin
