/*
 * Appends text whole or not at all, and one refusal sets a flag that blocks later pieces, so the
 * result has no gap.
 */
#include "smf/CappedText.h"

#include <algorithm>

namespace korrin {

bool CappedText::Append(std::string_view piece) {
    // Subtracting cannot wrap, as the text never outgrows the limit, whereas adding the two sizes
    // could.
    if (cut_ || piece.size() > limit_ - text_.size()) {
        cut_ = true;
        return false;
    }
    const std::size_t needed = text_.size() + piece.size();
    if (needed > text_.capacity()) {
        const std::size_t doubled = std::max(needed, text_.capacity() * 2);
        text_.reserve(doubled > SmallBytes() ? limit_ : doubled);
    }
    text_.append(piece);
    return true;
}

void CappedText::Append(char c, std::int64_t times) {
    for (std::int64_t i = 0; i < times && !cut_; ++i) {
        Append(std::string_view(&c, 1));
    }
}

void CappedText::Expect(std::size_t bytes) {
    text_.reserve(bytes > SmallBytes() ? limit_ : bytes);
}

} // namespace korrin
