#include "editor/NoteText.h"

#include "music/Notation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace korrin {
namespace {

constexpr int kMiddleC = 60;
// The "O" numbers as the parser reads them: "O4C" plays middle C, a text starts in "O3", and
// "O7" to "O9" set no more than "O6".
constexpr int kMiddleOctave = 4;
constexpr int kStartOctave = 3;
constexpr int kHighestMark = Notation::kHighestOctave - Notation::kOctaveDigitOffset;

bool IsOctaveLetter(char c) {
    return c == Notation::kOctaveCommand || c == 'o';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string OctaveMark(int octave) {
    std::string mark(1, Notation::kOctaveCommand);
    mark += std::to_string(octave);
    return mark;
}

// What sets `octave` wherever it goes: past the highest mark, steps up from it.
std::string OctaveSetting(int octave) {
    if (octave <= kHighestMark) {
        return OctaveMark(octave);
    }
    return OctaveMark(kHighestMark) +
           std::string(static_cast<std::size_t>(octave - kHighestMark), Notation::kOctaveUp);
}

// The byte after the whole UTF-8 character that starts at `offset` (clamped to the text).
std::size_t NextCharacter(std::string_view text, std::size_t offset) {
    std::size_t next = std::min(offset + 1, text.size());
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0U) == 0x80U) {
        ++next;
    }
    return next;
}

} // namespace

NoteText::KeyName NoteText::NameOf(int reportedNote) {
    const int fromC = reportedNote - kMiddleC;
    const int octave = kMiddleOctave + static_cast<int>(std::floor(fromC / 12.0));
    const int semitone = ((fromC % 12) + 12) % 12;
    return {octave, std::string(Notation::kNoteNames[static_cast<std::size_t>(semitone)])};
}

std::string NoteText::HeldTime(double milliseconds) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), milliseconds,
                                      std::chars_format::fixed, 3);
    std::string text(buffer.data(), result.ptr);
    if (text.starts_with("0.")) {
        text.erase(0, 1);
    } else if (text.starts_with("-0.")) {
        text.erase(1, 1);
    }
    return text;
}

std::string NoteText::KeyLabel(const KeyName& key, double heldMs) {
    return OctaveMark(key.octave) + key.name + '/' + HeldTime(heldMs);
}

int NoteText::OctaveBefore(std::string_view text, std::size_t length) {
    int octave = kStartOctave;
    const std::size_t end = std::min(length, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (IsOctaveLetter(c)) {
            // The digit is read even when it lies just past the scanned part.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            octave = IsDigit(next) ? std::min(next - '0', kHighestMark) : 0;
            ++i;
        } else if (c == '>') {
            ++octave;
        } else if (c == '<') {
            --octave;
        }
    }
    return octave;
}

NoteText::Insertion NoteText::ForKey(std::string_view text, std::size_t caret, const KeyName& key) {
    std::size_t offset = std::min(caret, text.size());
    // Right after an "O" the note must follow its digit, not split the command.
    if (offset > 0 && IsOctaveLetter(text[offset - 1])) {
        if (offset == text.size()) {
            // A bare "O" at the end reads what comes next as its digit: give it the key's.
            return {offset, OctaveSetting(key.octave).substr(1) + key.name};
        }
        offset = NextCharacter(text, offset);
    }
    const bool needsMark = key.octave != OctaveBefore(text, offset);
    return {offset, needsMark ? OctaveSetting(key.octave) + key.name : key.name};
}

std::string NoteText::OctaveButton(int index) {
    return OctaveMark(index);
}

std::string NoteText::LengthButton(int index) {
    switch (index) {
    case 0:
        return ".";
    case 10:
        return ",";
    case 11:
        return "0";
    default:
        return std::to_string(index);
    }
}

} // namespace korrin
