/*
 * Keeps a sorted list of the offsets where visual lines begin, found by walking the UTF-16 code
 * units and adding up their cells. Reset builds the list from offset 0; Update cuts it back to the
 * line before an edit and lets ScanFrom append the rest. The list holds offsets and no text, so
 * end needs the same text the last scan saw.
 */
#include "editor/WrappedLines.h"

#include <algorithm>

namespace korrin {

int WrappedLines::CellsOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x1100) {
        return 1;
    }
    if (c.isLowSurrogate()) {
        return 0;
    }
    // A pair's first half stands for a character outside the BMP: the ideographs there are wide.
    if (c.isHighSurrogate()) {
        return 2;
    }
    const bool wide = u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
                      (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
    return wide ? 2 : 1;
}

void WrappedLines::Reset(const QString& text, int columns) {
    columns_ = std::max(1, columns);
    starts_.assign(1, 0);
    ScanFrom(text, 0);
}

void WrappedLines::Update(const QString& text, int position) {
    // The line before may take characters the change freed (a wide one replaced by a narrow one).
    const int line = std::max(0, lineOf(position) - 1);
    starts_.resize(static_cast<std::size_t>(line) + 1);
    ScanFrom(text, starts_.back());
}

int WrappedLines::end(const QString& text, int line) const {
    // For "ab\r\n" with the next line at 4, this steps back from 4 to 3 to 2. A line ended by
    // wrapping has no break to strip and ends where the next begins.
    int at = line + 1 < count() ? start(line + 1) : static_cast<int>(text.size());
    const int begin = start(line);
    if (at > begin && text.at(at - 1) == QLatin1Char('\n')) {
        --at;
        if (at > begin && text.at(at - 1) == QLatin1Char('\r')) {
            --at;
        }
    } else if (at > begin && text.at(at - 1) == QLatin1Char('\r')) {
        --at;
    }
    return at;
}

int WrappedLines::lineOf(int position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return std::max(0, static_cast<int>(after - starts_.begin()) - 1);
}

// Expects `position` to be the last entry of starts_ already, and appends the starts after it.
void WrappedLines::ScanFrom(const QString& text, int position) {
    const int size = static_cast<int>(text.size());
    const QChar* chars = text.constData();
    int cells = 0;
    for (int i = position; i < size; ++i) {
        const QChar c = chars[i];
        if (IsBreak(c)) {
            if (c == QLatin1Char('\r') && i + 1 < size && chars[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            // A break at the very end adds a start equal to the text's size, which is the empty
            // last line.
            starts_.push_back(i + 1);
            cells = 0;
            continue;
        }
        const int width = CellsOf(c);
        // With 4 columns, a wide character after "abc" needs 3 + 2 cells and moves to the next
        // line. The test for cells > 0 lets a character wider than the line stay at its start
        // without adding an empty line.
        if (cells > 0 && cells + width > columns_) {
            starts_.push_back(i);
            cells = 0;
        }
        cells += width;
    }
}

} // namespace korrin
