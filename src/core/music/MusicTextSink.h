#pragma once

#include "music/SourceRange.h"

#include <cstdint>

namespace korrin {

// What the parser read a byte of a music string as. Plain bytes were not read at all (blanks
// and line ends, which the parser deletes before it reads).
enum class TextKind : std::uint8_t {
    Plain,
    Note,
    Accidental,
    Length,
    Dot,
    Bracket,
    Octave,
    Rest,
    Ignored,
};

// Something in a music string that a musician would want to know about: it plays, but maybe
// not as meant.
enum class DiagnosticKind : std::uint8_t {
    SkippedText,        // bytes the parser does not know
    RestCase,           // "(rest)" written in another case, so read letter by letter
    OctaveWithoutDigit, // "O" followed by no digit: octave 0, the next byte taken with it
    OctaveTwoDigits,    // "O12": the second digit is a length
    PitchOutsideMidi,   // a note below 0 or above 127
    PitchOffKeyboard,   // a note off the 88 keys of a piano
    LengthZero,         // "[" or "]" leaving the running length at 0 ms
    LoneDot,            // a dot after no length digit
    UnusedBracket,      // "[" or "]" that no note or rest uses before the next digit
};

struct TextDiagnostic {
    DiagnosticKind kind = DiagnosticKind::SkippedText;
    SourceRange range;      // bytes of the text the parser was given
    std::int32_t value = 0; // the pitch, for the pitch kinds
    bool operator==(const TextDiagnostic&) const = default;
};

// Told by the parser, as it reads, what it makes of the text: every byte range it reads with
// its kind, in text order, and each diagnostic (not necessarily in order: some are known only
// further on).
class MusicTextSink {
public:
    virtual ~MusicTextSink() = default;
    virtual void Read(TextKind kind, SourceRange range) = 0;
    virtual void Diagnose(const TextDiagnostic& diagnostic) = 0;
};

} // namespace korrin
