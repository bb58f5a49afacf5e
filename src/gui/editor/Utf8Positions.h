#pragma once

#include <QString>
#include <cstddef>
#include <vector>

namespace korrin {

// Converts between the byte offsets the parser reports (into the UTF-8 form of a text, as
// QString::toStdString makes it) and character positions in the QString the field holds.
class Utf8Positions {
public:
    explicit Utf8Positions(const QString& text);

    // The character position of the character that byte `offset` belongs to; the text's
    // length for offsets at or past its end.
    int CharacterAt(std::size_t offset) const;
    // The byte offset at which character position `position` starts.
    std::size_t ByteOffsetOf(int position) const;

private:
    std::vector<int> characterOfByte_; // one per byte, plus one for the end
    std::vector<std::size_t> byteOfCharacter_;
};

} // namespace korrin
