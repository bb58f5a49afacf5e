#pragma once

#include <QString>

namespace korrin {

// Music-string text for a note the piano keyboard reports, and where it goes in the field.
class NoteText {
public:
    struct KeyName {
        QString octaveMark; // "O3" for MIDI notes 60-71
        QString name;       // "C", "C#", ... "B"
    };
    struct Insertion {
        int offset; // where the text goes, in characters from the start
        QString text;
    };

    static KeyName NameOf(int reportedNote);
    // The pattern "#.000": three decimals, no digit before the point for values under 1.
    static QString HeldTime(double milliseconds);
    // "O3C/250.000"
    static QString KeyLabel(const KeyName& key, double heldMs);
    // The octave mark goes in only when the octave in force at the caret differs from the key's.
    static Insertion ForKey(const QString& text, int caret, const KeyName& key);
    // The octave in force after the first `length` characters: "O" and a digit set it, ">" and
    // "<" step it; it starts at 3.
    static int OctaveBefore(const QString& text, int length);
};

} // namespace korrin
