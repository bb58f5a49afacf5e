#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korrin {

class MusicBox;

// Writes a parsed melody as a format-0 Standard MIDI File that sounds like the editor's
// playback: legato notes at velocity 100 on channel 0, rests as time, the instrument as a
// program change. One tick is one millisecond (1000 ticks per quarter at 60 BPM), and note
// times are rounded from the exact playback times, so they never drift.
class SmfWriter {
public:
    static constexpr int kTicksPerQuarter = 1000;
    static constexpr std::uint32_t kMicrosecondsPerQuarter = 1'000'000;

    struct Result {
        std::string bytes;
        std::size_t skippedNotes = 0; // pitches outside 0-127, left out (their time stays)
    };

    // Entries first..last (1-based, inclusive) of `box`, each lasting duration / speed ms.
    static Result WriteMelody(const MusicBox& box, std::size_t first, std::size_t last,
                              double speed, int instrument, std::string_view trackName);
    // Every entry of `box`.
    static Result WriteMelody(const MusicBox& box, double speed, int instrument,
                              std::string_view trackName);
};

} // namespace korrin
