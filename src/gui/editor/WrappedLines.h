#pragma once

#include <QString>
#include <vector>

namespace korrin {

// Where the visual lines of a text start when it is wrapped at a fixed number of cells, each
// character taking one cell (two for East Asian wide characters). A line break is CR, LF or
// CR LF; the text itself is never changed. Only the lines from an edit onward are found again,
// in one pass over the characters, with no font shaping, so that a megabyte on one line costs
// a few milliseconds per edit.
class WrappedLines {
public:
    // Cells a character takes: 0 for the second half of a surrogate pair.
    static int CellsOf(QChar c);
    static bool IsBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

    // Finds every line of `text` for lines `columns` cells wide.
    void Reset(const QString& text, int columns);
    // Finds the lines again from the one before `position` onward, after `text` changed there.
    void Update(const QString& text, int position);

    int columns() const { return columns_; }
    int count() const { return static_cast<int>(starts_.size()); }
    int start(int line) const { return starts_[static_cast<std::size_t>(line)]; }
    // The end of the line's characters, before its line break.
    int end(const QString& text, int line) const;
    // The line showing `position` (a position at a wrap shows at the start of the next line).
    int lineOf(int position) const;

private:
    void ScanFrom(const QString& text, int position);

    std::vector<int> starts_{0};
    int columns_ = 1;
};

} // namespace korrin
