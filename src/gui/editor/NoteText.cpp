/*
 * Converts piano keys to music-string text and works out where and how a played key is inserted.
 * NameOf splits a note number into an octave mark and a name; ForKey then compares that mark with
 * the octave OctaveBefore finds in force at the caret, and writes it only when they differ.
 */
#include "editor/NoteText.h"

#include <array>
#include <cmath>

namespace korrin {
namespace {

constexpr int kMiddleC = 60;
constexpr int kMiddleOctave = 3;
const std::array<const char*, 12> kNoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                "F#", "G",  "G#", "A",  "A#", "B"};

bool IsOctaveLetter(QChar c) {
    return c == QLatin1Char('O') || c == QLatin1Char('o');
}

QString OctaveMark(int octave) {
    return QStringLiteral("O") + QString::number(octave);
}

} // namespace

NoteText::KeyName NoteText::NameOf(int reportedNote) {
    const int fromC = reportedNote - kMiddleC;
    // Floor, not integer division, keeps notes below 60 in the right octave: 59 gives -1, so
    // octave 2, and the semitone wraps to 11, "B".
    const int octave = kMiddleOctave + static_cast<int>(std::floor(fromC / 12.0));
    const int semitone = ((fromC % 12) + 12) % 12;
    return {OctaveMark(octave),
            QString::fromLatin1(kNoteNames[static_cast<std::size_t>(semitone)])};
}

QString NoteText::HeldTime(double milliseconds) {
    QString text = QString::number(milliseconds, 'f', 3);
    // Drops the zero before the point: 0.25 becomes ".250" and -0.5 becomes "-.500".
    if (text.startsWith(QStringLiteral("0."))) {
        text.remove(0, 1);
    } else if (text.startsWith(QStringLiteral("-0."))) {
        text.remove(1, 1);
    }
    return text;
}

QString NoteText::KeyLabel(const KeyName& key, double heldMs) {
    return key.octaveMark + key.name + QLatin1Char('/') + HeldTime(heldMs);
}

int NoteText::OctaveBefore(const QString& text, int length) {
    // Octave 3 holds until a command changes it; "O4>" yields 5.
    int octave = kMiddleOctave;
    const int end = std::min(length, static_cast<int>(text.size()));
    for (int i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (IsOctaveLetter(c)) {
            // The digit is read even when it lies just past the scanned part.
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            // Only ASCII digits count, and an "O" without one sets octave 0.
            octave = next.isDigit() && next.unicode() < 128 ? next.digitValue() : 0;
            ++i;
        } else if (c == QLatin1Char('>')) {
            ++octave;
        } else if (c == QLatin1Char('<')) {
            --octave;
        }
    }
    return octave;
}

NoteText::Insertion NoteText::ForKey(const QString& text, int caret, const KeyName& key) {
    // Nothing precedes the caret here, so the default octave is the one to compare with.
    if (caret <= 0) {
        const bool needsMark = key.octaveMark != OctaveMark(kMiddleOctave);
        return {0, needsMark ? key.octaveMark + key.name : key.name};
    }
    int offset = std::min(caret, static_cast<int>(text.size()));
    // Right after an "O" the note must follow its digit, not split the command.
    if (IsOctaveLetter(text.at(offset - 1))) {
        // With "O4C" and the caret at 1, the note goes in at 2.
        offset = std::min(offset + 1, static_cast<int>(text.size()));
    }
    const int octave = OctaveBefore(text, offset);
    // After "O4C", an E in octave 4 is inserted as "E", one in octave 3 as "O3E".
    const bool needsMark = key.octaveMark != OctaveMark(octave);
    return {offset, needsMark ? key.octaveMark + key.name : key.name};
}

} // namespace korrin
