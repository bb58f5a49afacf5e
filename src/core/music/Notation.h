#pragma once

#include "music/Saturate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korrin {

// The facts of the music-string notation that the parser reads and the converters write.
class Notation {
public:
    // Length digits: digit d lasts kDigitUnits[d] units, and kUnitsPerHalfSecond units last
    // 500 ms (digit 3); digit d is 96/d units of a whole note, digit 0 is 16.
    static constexpr std::array<std::int32_t, 10> kDigitUnits = {6,  96, 48, 32, 24,
                                                                 19, 16, 13, 12, 10};
    static constexpr std::int32_t kUnitsPerHalfSecond = 32;
    static constexpr char kDot = '.';      // after a digit: that length × 1.5
    static constexpr char kShorten = '[';  // the running length ÷ 1.5
    static constexpr char kLengthen = ']'; // the running length × 1.5
    static constexpr double kDotFactor = 1.5;

    // The milliseconds of a length digit (0-9) at speed 1.0, truncated as the parser does.
    static constexpr std::int32_t DigitMs(std::size_t digit) {
        return SaturateToInt32(static_cast<double>(500 * kDigitUnits[digit]) /
                               static_cast<double>(kUnitsPerHalfSecond));
    }
    // "." and "]" on a length.
    static constexpr std::int32_t Lengthened(std::int32_t ms) {
        return SaturateToInt32(ms * kDotFactor);
    }
    // "[" on a length.
    static constexpr std::int32_t Shortened(std::int32_t ms) {
        return SaturateToInt32(ms / kDotFactor);
    }

    // The parser's octave: "O" followed by digit d sets it to d + kOctaveDigitOffset, and it is
    // clamped to kLowestOctave..kHighestOctave there ("<" and ">" alone are not clamped).
    // A note's pitch is 12 × octave + its semitone.
    static constexpr std::int32_t kOctaveDigitOffset = 1;
    static constexpr std::int32_t kLowestOctave = 1;
    static constexpr std::int32_t kHighestOctave = 7;
    static constexpr std::int32_t kParseStartOctave = 3;
    static constexpr std::int32_t kSemitonesPerOctave = 12;
    static constexpr char kOctaveCommand = 'O';
    static constexpr char kOctaveUp = '>';
    static constexpr char kOctaveDown = '<';

    // Sharp-only names of the twelve semitones from C.
    static constexpr std::array<std::string_view, 12> kNoteNames = {
        "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The semitone of an upper-case note letter above C, or -1 for any other character.
    static constexpr std::int32_t LetterSemitone(unsigned char letter) {
        switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
        }
    }

    // A rest of the running length: ",", "P", or the word "(rest)" (read as "P").
    static constexpr char kRest = ',';
    static constexpr char kRestLetter = 'P';
    static constexpr std::string_view kRestWord = "(rest)";
};

} // namespace korrin
