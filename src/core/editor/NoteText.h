#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korrin {

// Music-string text for what the piano keyboard and the note buttons write, and where it goes.
// Texts are UTF-8 and offsets count bytes.
class NoteText {
public:
    // Octaves are numbered as the parser plays them: "O4C" sounds MIDI 60.
    struct KeyName {
        int octave = 0;   // 4 for MIDI notes 60-71
        std::string name; // "C", "C#", ... "B"
    };
    struct Insertion {
        std::size_t offset; // where the text goes, in bytes from the start
        std::string text;
    };

    static KeyName NameOf(int reportedNote);
    // The pattern "#.000": three decimals, no digit before the point for values under 1.
    static std::string HeldTime(double milliseconds);
    // "O4C/250.000"
    static std::string KeyLabel(const KeyName& key, double heldMs);
    // The octave mark goes in only when the octave in force at the caret differs from the key's.
    // Octaves above the highest "O" can set are reached with ">" after it.
    static Insertion ForKey(std::string_view text, std::size_t caret, const KeyName& key);
    // The octave in force after the first `length` bytes: "O" and a digit set it (no higher than
    // the parser allows), ">" and "<" step it; it starts at 3, as the parser does.
    static int OctaveBefore(std::string_view text, std::size_t length);
    // What octave button `index` (0-6) writes: "O" and the index.
    static std::string OctaveButton(int index);
    // What length button `index` writes: 0 the dot, 10 the rest, 11 the digit 0, 1-9 themselves.
    static std::string LengthButton(int index);
};

} // namespace korrin
