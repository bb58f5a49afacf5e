/*
 * Transposes the field's notes by handing its text to Transposer as UTF-8 and writing back only
 * the stretch that changed. Transposer counts in bytes and the field in characters, so offsets are
 * converted on the way in and again on the way out. The cursor is read before the edit and put
 * back after it, and warnings come last.
 */
#include "editor/FieldTransposer.h"

#include "common/MessageBoxes.h"
#include "editor/MusicStringField.h"
#include "editor/Utf8Positions.h"
#include "music/Transposer.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace korrin {
namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx: in C3 A9, A9 & C0 gives 80.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes [first, last) of `before` are what differs from `after`; both ends lie on character
// boundaries, so that only whole characters are replaced.
struct Difference {
    std::size_t first = 0;
    std::size_t last = 0;
    // The end of the replacement within `after`; it starts at `first` too, since everything before
    // that is common to both texts.
    std::size_t lastAfter = 0;
};

// Trims the common start, then the common end. "C D E" to "C D# E" gives first 3, last 3,
// lastAfter 4: a pure insertion of "#".
Difference DifferenceOf(std::string_view before, std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t first = 0;
    while (first < shorter && before[first] == after[first]) {
        ++first;
    }
    // Two characters can share their leading bytes, as C3 A9 and C3 A8 do; step back to where the
    // character starts.
    while (first > 0 && first < before.size() && IsContinuationByte(before[first])) {
        --first;
    }
    std::size_t same = 0;
    // The limit keeps the common end from overlapping the common start: "CC" to "C" gives {1, 2,
    // 1}, one character removed.
    while (same < shorter - first &&
           before[before.size() - 1 - same] == after[after.size() - 1 - same]) {
        ++same;
    }
    while (same > 0 && IsContinuationByte(before[before.size() - same])) {
        --same;
    }
    return {first, before.size() - same, after.size() - same};
}

// Counts UTF-16 units, as QString does, so a character outside the basic plane counts as 2.
int CharacterCount(std::string_view bytes) {
    return static_cast<int>(
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size());
}

} // namespace

void FieldTransposer::Transpose(MusicStringField& field, int semitones) {
    if (field.isReadOnly()) {
        return;
    }
    field.finishSetting();
    const MusicStringField::Cursor cursor = field.textCursor();
    const std::string before = field.toPlainText().toStdString();
    const Utf8Positions positions(field.toPlainText());
    const bool selected = cursor.hasSelection();
    const std::size_t begin = selected ? positions.ByteOffsetOf(cursor.selectionStart()) : 0;
    const std::size_t end =
        selected ? positions.ByteOffsetOf(cursor.selectionEnd()) : before.size();
    const Transposer::Result result = Transposer::Transpose(before, begin, end, semitones);
    if (!result.ok) {
        MessageBoxes::Current().Warn(field.window(), tr("移調"),
                                     tr("音符を移すと他の音が変わってしまうため、移調できません"
                                        "でした。"));
        return;
    }
    const Difference difference = DifferenceOf(before, result.text);
    // The second test catches pure insertions, where first equals last. When neither holds the
    // texts are equal, and the field is not touched.
    if (difference.first < difference.last || difference.first < difference.lastAfter) {
        const std::string_view after(result.text);
        field.setTextCursor(
            {positions.CharacterAt(difference.first), positions.CharacterAt(difference.last)});
        // Inserting over the selection replaces it in a single edit.
        field.insertPlainText(QString::fromStdString(
            std::string(after.substr(difference.first, difference.lastAfter - difference.first))));
    }
    // The selection keeps its start and takes its new length from result.end: "D" at 2 to 3
    // becoming "D#" is selected as 2 to 4.
    if (selected) {
        const int start = cursor.selectionStart();
        const std::string_view after(result.text);
        field.setTextCursor(
            {start, start + CharacterCount(after.substr(begin, result.end - begin))});
    } else {
        field.setTextCursor({cursor.position, cursor.position});
    }
    if (!result.kept.empty()) {
        MessageBoxes::Current().Warn(
            field.window(), tr("移調"),
            tr("%n個の音符は、移すとMIDIの音の高さ0〜127を外れるため、そのままにしました。",
               nullptr, static_cast<int>(result.kept.size())));
    }
}

} // namespace korrin
