#include "editor/NoteText.h"

#include "music/Notation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace korrin {
namespace {

constexpr int kMiddleC = 60;
constexpr int kMiddleOctave = 3;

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
    return {OctaveMark(octave),
            std::string(Notation::kNoteNames[static_cast<std::size_t>(semitone)])};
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
    return key.octaveMark + key.name + '/' + HeldTime(heldMs);
}

int NoteText::OctaveBefore(std::string_view text, std::size_t length) {
    int octave = kMiddleOctave;
    const std::size_t end = std::min(length, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (IsOctaveLetter(c)) {
            // The digit is read even when it lies just past the scanned part.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            octave = IsDigit(next) ? next - '0' : 0;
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
    if (caret == 0) {
        const bool needsMark = key.octaveMark != OctaveMark(kMiddleOctave);
        return {0, needsMark ? key.octaveMark + key.name : key.name};
    }
    std::size_t offset = std::min(caret, text.size());
    // Right after an "O" the note must follow its digit, not split the command.
    if (offset > 0 && IsOctaveLetter(text[offset - 1])) {
        offset = NextCharacter(text, offset);
    }
    const int octave = OctaveBefore(text, offset);
    const bool needsMark = key.octaveMark != OctaveMark(octave);
    return {offset, needsMark ? key.octaveMark + key.name : key.name};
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
