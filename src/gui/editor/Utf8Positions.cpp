#include "editor/Utf8Positions.h"

#include <algorithm>

namespace korrin {
namespace {

// Bytes of the UTF-8 form of the code unit(s) starting at `i`; `units` says how many code
// units that is. Lone surrogates become U+FFFD (three bytes), as QString::toUtf8 writes them.
std::size_t Utf8Length(const QString& text, qsizetype i, int& units) {
    const char16_t u = text.at(i).unicode();
    units = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        units = 2;
        return 4;
    }
    if (u < 0x80) {
        return 1;
    }
    return u < 0x800 ? 2 : 3;
}

} // namespace

Utf8Positions::Utf8Positions(const QString& text) {
    characterOfByte_.reserve(static_cast<std::size_t>(text.size()) + 1);
    byteOfCharacter_.reserve(static_cast<std::size_t>(text.size()) + 1);
    qsizetype i = 0;
    while (i < text.size()) {
        int units = 1;
        const std::size_t bytes = Utf8Length(text, i, units);
        for (int u = 0; u < units; ++u) {
            byteOfCharacter_.push_back(characterOfByte_.size());
        }
        characterOfByte_.insert(characterOfByte_.end(), bytes, static_cast<int>(i));
        i += units;
    }
    characterOfByte_.push_back(static_cast<int>(text.size()));
    byteOfCharacter_.push_back(characterOfByte_.size() - 1);
}

int Utf8Positions::CharacterAt(std::size_t offset) const {
    return characterOfByte_[std::min(offset, characterOfByte_.size() - 1)];
}

std::size_t Utf8Positions::ByteOffsetOf(int position) const {
    const auto index = static_cast<std::size_t>(std::max(position, 0));
    return byteOfCharacter_[std::min(index, byteOfCharacter_.size() - 1)];
}

} // namespace korrin
