#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

// Moves the notes of a music string up or down by semitones. Only note letters, their
// accidentals and the octave marks the new pitches need are rewritten; every other byte
// (lengths, rests, blanks, line ends, text the parser skips) stays as it was. Octaves are
// followed as the parser reads them, so notes after the transposed bytes keep their pitches.
class Transposer {
public:
    static constexpr std::int32_t kLowestPitch = 0;
    static constexpr std::int32_t kHighestPitch = 127;
    // A note moved farther than this cannot stay within kLowestPitch..kHighestPitch.
    static constexpr std::int32_t kMaxSemitones = kHighestPitch - kLowestPitch;

    // A note left as it was because its new pitch would fall outside 0..127.
    struct KeptNote {
        std::size_t offset = 0; // byte of its letter in the original text
        std::int64_t pitch = 0; // as the parser reads it
        bool operator==(const KeptNote&) const = default;
    };

    struct Result {
        std::string text;
        // The transposed bytes in `text` are [begin, end): they start where they did and end
        // after what was rewritten for them, an octave mark put back after them included.
        std::size_t end = 0;
        std::vector<KeptNote> kept;
        // False only when the rewrite could not be made to read back as intended; `text` is
        // then the original.
        bool ok = true;
    };

    // Transposes the notes whose letters lie in bytes [begin, end) of `text` (UTF-8; offsets
    // count bytes). With |semitones| above kMaxSemitones every note is kept.
    static Result Transpose(std::string_view text, std::size_t begin, std::size_t end,
                            std::int32_t semitones);
    // The whole text.
    static Result Transpose(std::string_view text, std::int32_t semitones);
};

} // namespace korrin
