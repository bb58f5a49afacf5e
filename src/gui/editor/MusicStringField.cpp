/*
 * A scrolling text field that keeps its text in one string, wraps it into lines of equal cells and
 * paints the lines in view. Edits go through `Replace`, which changes the string, brings caret,
 * highlight, styles, marks, line table and scroll bar into step with it, and emits the signals
 * last. Positions are UTF-16 offsets into that string; keys, mouse and input method are turned
 * into such offsets and mostly reach the caret through `MoveCursor`. The scroll bar counts lines,
 * not pixels. Painting only reads this state, so whatever changes it has to request an update.
 */
#include "editor/MusicStringField.h"

#include "editor/PlainTextFill.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace korrin {
namespace {

// Room between the frame and the text, as in Qt's text fields.
constexpr int kMargin = 4;
// Typing merges into one undo step until a pause in this many characters.
constexpr int kTypingMerge = 64;

// The three signs belong to a word, so a double click takes `c#4` whole while a comma or blank
// ends it. Halves of surrogate pairs are neither letters nor numbers and count as gaps.
bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('#') || c == QLatin1Char('+') ||
           c == QLatin1Char('-');
}

} // namespace

MusicStringField::MusicStringField(QWidget* parent)
    : QAbstractScrollArea(parent), fill_(std::make_unique<PlainTextFill>(*this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without this Qt may merge quick key presses into one event.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Dropped text goes in where it is dropped (the viewport is where drags arrive).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Always shown, so that its coming and going cannot change the viewport's width and with it
    // the wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's value is the number of the top line, so a step of 1 is one line.
    verticalScrollBar()->setSingleStep(1);
    // Sets the cell size and the first line table; VisibleLines and PositionAt divide by the line
    // height, so nothing may ask for a layout before this.
    Relayout();
}

// Defined here because the unique_ptr needs the complete PlainTextFill type to delete it.
MusicStringField::~MusicStringField() = default;

// ---- Setting and reading the text

void MusicStringField::setMusicString(const QString& text) {
    setMusicString(text, text.size());
}

void MusicStringField::setMusicString(const QString& text, qsizetype length) {
    fill_->Start(text, length);
}

void MusicStringField::finishSetting() {
    fill_->Finish();
}

void MusicStringField::setPlainText(const QString& text) {
    // The stored edits hold offsets into the old text, so they go before it does. The replacement
    // itself is not recorded and cannot be undone.
    undo_.clear();
    redo_.clear();
    Replace(0, textLength(), text, false);
    // The caret starts at the beginning, not after the new text.
    cursor_ = {};
    modified_ = false;
    verticalScrollBar()->setValue(0);
}

void MusicStringField::appendPiece(const QString& text) {
    // Not recorded for undo and leaves `modified_` alone. A caret before the end keeps its place.
    Replace(textLength(), 0, text, false);
}

void MusicStringField::insertPlainText(const QString& text) {
    typing_ = false;
    ReplaceSelection(text);
}

int MusicStringField::caretOffset() const {
    // With a selection this is its start, whichever end the caret is on.
    return cursor_.selectionStart();
}

void MusicStringField::setCaretOffset(int offset) {
    MoveCursor(std::clamp(offset, 0, textLength()), false);
}

void MusicStringField::insertAt(int offset, const QString& text) {
    // An offset outside the text goes to the nearest end: 20 in a text of 10 inserts at 10.
    // Clearing `typing_` makes the insertion an undo step of its own.
    const int at = std::clamp(offset, 0, textLength());
    typing_ = false;
    Replace(at, 0, text, true);
    setCaretOffset(at + static_cast<int>(text.size()));
}

void MusicStringField::setTextCursor(Cursor cursor) {
    // The anchor is set first and then kept by MoveCursor; passing false there would collapse the
    // selection.
    cursor_.anchor = std::clamp(cursor.anchor, 0, textLength());
    MoveCursor(std::clamp(cursor.position, 0, textLength()), true);
}

void MusicStringField::setReadOnly(bool readOnly) {
    // The flag is checked where user edits enter, such as ReplaceSelection and undo. Replace does
    // not look at it, so setPlainText, appendPiece and insertAt still change a read-only field.
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void MusicStringField::setUndoRedoEnabled(bool enabled) {
    undoEnabled_ = enabled;
    // Edits made while recording is off would shift the text under the stored offsets, so the
    // history cannot be kept.
    if (!enabled) {
        undo_.clear();
        redo_.clear();
    }
}

void MusicStringField::setHighlight(int begin, int end, const QColor& colour) {
    highlightBegin_ = std::clamp(begin, 0, textLength());
    // The lower bound is the clamped begin, so a reversed range becomes empty: 8 to 5 gives 8 to
    // 8.
    highlightEnd_ = std::clamp(end, highlightBegin_, textLength());
    highlightColour_ = colour;
    viewport()->update();
}

void MusicStringField::setStyleColours(std::vector<QColor> colours) {
    styleColours_ = std::move(colours);
    viewport()->update();
}

void MusicStringField::setCharacterStyles(std::vector<std::uint8_t> styles) {
    styles_ = std::move(styles);
    // PaintLine indexes this vector by text offset without a check, so it must be empty or hold
    // one entry per UTF-16 unit. A list made for another text is dropped whole.
    if (styles_.size() != static_cast<std::size_t>(text_.size())) {
        styles_.clear();
    }
    viewport()->update();
}

void MusicStringField::setMarks(std::vector<Mark> marks) {
    // The marks must arrive sorted by `begin`: nextMark, markAt and PaintMarks search or stop on
    // that order, and nothing here sorts them.
    marks_ = std::move(marks);
    UpdateMarkReach();
    viewport()->update();
}

// `markReach_[i]` is the furthest end among marks 0 to i: ends 5, 12, 9 give 5, 12, 12. It never
// falls, so it can be searched by halving even though the ends themselves are in no order.
void MusicStringField::UpdateMarkReach() {
    markReach_.resize(marks_.size());
    int reach = 0;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        reach = std::max(reach, marks_[i].end);
        markReach_[i] = reach;
    }
}

int MusicStringField::nextMark(int position) const {
    if (marks_.empty()) {
        return -1;
    }
    // Finds the first mark that begins after `position`, and past the last one wraps to the first.
    // With marks beginning at 2 and 9, position 2 gives index 1 and position 9 gives index 0.
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), position,
                                        [](int p, const Mark& mark) { return p < mark.begin; });
    return after == marks_.end() ? 0 : static_cast<int>(after - marks_.begin());
}

int MusicStringField::markAt(int position) const {
    // The marks that begin at or before `position`, latest first: a short mark inside a long
    // one wins. Those whose reach ends before it cannot hold it.
    auto it = std::upper_bound(marks_.begin(), marks_.end(), position,
                               [](int p, const Mark& mark) { return p < mark.begin; });
    while (it != marks_.begin()) {
        --it;
        const auto index = static_cast<std::size_t>(it - marks_.begin());
        // Earlier marks reach no further than this one, so the search can stop. With marks 0-20
        // and 3-5 and position 10, the second has reach 20 but ends too early, and the step back
        // finds the first.
        if (markReach_[index] <= position) {
            break;
        }
        if (position < it->end) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Styles follow their characters; a mark the edit touches no longer says what it did.
void MusicStringField::MoveStylesAndMarks(int position, int removed, int added) {
    // Keeps one style per UTF-16 unit. New characters get style 0, the plain text colour, until
    // styles are set again.
    if (!styles_.empty()) {
        const auto at = styles_.begin() + position;
        styles_.erase(at, at + removed);
        styles_.insert(styles_.begin() + position, static_cast<std::size_t>(added), 0);
    }
    if (marks_.empty()) {
        return;
    }
    const int editEnd = position + removed;
    // Both comparisons include the borders, so typing directly at the end of mark 3-6 removes it
    // too. The marks left over lie wholly before or after the edit.
    std::erase_if(marks_,
                  [&](const Mark& mark) { return mark.end >= position && mark.begin <= editEnd; });
    for (Mark& mark : marks_) {
        // All marks behind the edit move by the same amount, which keeps them sorted: 2 characters
        // replaced by 5 moves them by 3.
        if (mark.begin > editEnd) {
            mark.begin += added - removed;
            mark.end += added - removed;
        }
    }
    UpdateMarkReach();
}

// ---- Changing the text

void MusicStringField::Replace(int position, int removed, const QString& added, bool recordUndo) {
    if (recordUndo && undoEnabled_) {
        // A typed character joins the last step only if it removes nothing and stands right where
        // that step's text ends: `abc` added at 10 is continued at 13. A caret move clears
        // `typing_` and so ends the run.
        const bool merge = typing_ && !undo_.empty() && removed == 0 &&
                           undo_.back().position + undo_.back().added.size() == position &&
                           undo_.back().added.size() < kTypingMerge;
        if (merge) {
            undo_.back().added += added;
        } else {
            // Taken before the text changes: the step needs the text about to go and the caret as
            // it was.
            undo_.push_back({position, text_.mid(position, removed), added, cursor_});
        }
        // Undone edits refer to the text as it was before this one and would no longer fit.
        redo_.clear();
    }
    static const QMetaMethod replaced = QMetaMethod::fromSignal(&MusicStringField::textReplaced);
    // The removed text is copied only when someone listens to `textReplaced`, which spares a copy
    // of a possibly very long text.
    const bool toldWithText = isSignalConnected(replaced);
    const QString removedText = toldWithText ? text_.mid(position, removed) : QString();
    text_.replace(position, removed, added);
    // Carries an offset over the edit. With 3 characters at 5 replaced by 1, offset 10 becomes 8,
    // an offset inside the removed part such as 6 becomes 5, and 2 stays.
    const auto shift = [&](int at) {
        if (at >= position + removed) {
            return at - removed + static_cast<int>(added.size());
        }
        return std::min(at, position);
    };
    cursor_ = {shift(cursor_.anchor), shift(cursor_.position)};
    // The highlight is dropped and not moved; whoever set it has to set it again.
    highlightBegin_ = highlightEnd_ = 0;
    MoveStylesAndMarks(position, removed, static_cast<int>(added.size()));
    // Unrecorded changes leave the flag to their caller: undo and redo set it, setPlainText clears
    // it.
    if (recordUndo) {
        modified_ = true;
    }
    // Needs the new text, and has to come before the scroll bar and the signals, since both depend
    // on the new lines.
    lines_.Update(text_, position);
    UpdateScrollBar();
    RestartBlink();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // The signals come after the state is updated, so a slot reads the new text, lines and marks.
    emit contentsChange(position, removed, static_cast<int>(added.size()));
    if (toldWithText) {
        emit textReplaced(position, removedText, added);
    }
    emit textChanged();
    emit cursorPositionChanged();
}

void MusicStringField::ReplaceSelection(const QString& text) {
    if (readOnly_) {
        return;
    }
    const int start = cursor_.selectionStart();
    Replace(start, cursor_.selectionEnd() - start, text, true);
    // Replace leaves a selection's start where it was and moves its end behind the new text, which
    // would leave that text selected. Both ends are therefore put after it.
    cursor_ = {start + static_cast<int>(text.size()), start + static_cast<int>(text.size())};
    // -1 means that no column is remembered for moves up and down.
    desiredX_ = -1;
    ensureCursorVisible();
}

void MusicStringField::undo() {
    if (readOnly_ || undo_.empty()) {
        return;
    }
    typing_ = false;
    // Copied, because `pop_back` destroys the element. To undo `ab` replaced by `xyz` at 4,
    // Replace takes out 3 characters at 4 and puts `ab` back.
    const Edit edit = undo_.back();
    undo_.pop_back();
    // Unrecorded, since a recorded change would add a new step and clear the redo stack.
    Replace(edit.position, static_cast<int>(edit.added.size()), edit.removed, false);
    cursor_ = edit.before;
    redo_.push_back(edit);
    modified_ = true;
    ensureCursorVisible();
}

void MusicStringField::redo() {
    if (readOnly_ || redo_.empty()) {
        return;
    }
    typing_ = false;
    const Edit edit = redo_.back();
    redo_.pop_back();
    Replace(edit.position, static_cast<int>(edit.removed.size()), edit.added, false);
    // The caret goes behind the text put back in; `edit.before` is kept for the next undo.
    const int after = edit.position + static_cast<int>(edit.added.size());
    cursor_ = {after, after};
    undo_.push_back(edit);
    modified_ = true;
    ensureCursorVisible();
}

void MusicStringField::cut() {
    if (readOnly_ || !cursor_.hasSelection()) {
        return;
    }
    copy();
    typing_ = false;
    ReplaceSelection(QString());
}

void MusicStringField::copy() {
    if (!cursor_.hasSelection()) {
        return;
    }
    const int start = cursor_.selectionStart();
    QApplication::clipboard()->setText(text_.mid(start, cursor_.selectionEnd() - start));
}

void MusicStringField::paste() {
    if (readOnly_) {
        return;
    }
    insertFromMimeData(QApplication::clipboard()->mimeData());
}

void MusicStringField::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        return;
    }
    // Paste and drop both come through here, each as its own undo step. The read-only check is
    // left to ReplaceSelection.
    typing_ = false;
    ReplaceSelection(source->text());
}

void MusicStringField::selectAll() {
    cursor_.anchor = 0;
    MoveCursor(textLength(), true);
}

// ---- Layout

void MusicStringField::Relayout() {
    const QFontMetricsF metrics(font());
    // The digit's width is the cell for the whole field. It is at least 1, as the column count
    // divides by it.
    cellWidth_ = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    const int width = viewport()->width() - 2 * kMargin;
    // A viewport 408 wide with cells of 8 holds (408 - 8) / 8 = 50 columns; a very narrow one
    // still gets 1.
    const int columns = std::max(1, static_cast<int>(width / cellWidth_));
    // Rewrapping changes line numbers, so the offset of the top line's first character is
    // remembered and its new line scrolled to. The count is tested because the constructor's call
    // finds no lines yet.
    const int topLine = lines_.count() > 0 ? lines_.start(verticalScrollBar()->value()) : 0;
    lines_.Reset(text_, columns);
    // The range has to be set before the value, because the bar clamps the value to its range.
    UpdateScrollBar();
    verticalScrollBar()->setValue(lines_.lineOf(topLine));
    viewport()->update();
}

int MusicStringField::VisibleLines() const {
    // Whole lines only, but at least one, so that paging always moves.
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

void MusicStringField::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleLines());
    // The last value puts the last line at the bottom: 100 lines with 30 visible give 0 to 70.
    bar->setRange(0, std::max(0, lines_.count() - VisibleLines()));
}

double MusicStringField::XOf(int position) const {
    const int line = lines_.lineOf(position);
    int cells = 0;
    // Walks the line from its start, so the cost grows with the column and not with the text. A
    // narrow and a wide character take 3 cells; with cells of 8 the place after them is 4 + 24 =
    // 28.
    for (int i = lines_.start(line); i < position && i < textLength(); ++i) {
        cells += WrappedLines::CellsOf(text_.at(i));
    }
    return kMargin + cells * cellWidth_;
}

QRect MusicStringField::cursorRect(int position) const {
    const int at = std::clamp(position, 0, textLength());
    // Relative to the viewport, so `top` is negative for a line scrolled out above.
    const int top = kMargin + (lines_.lineOf(at) - verticalScrollBar()->value()) * lineHeight_;
    return QRect(static_cast<int>(XOf(at)), top, 1, lineHeight_);
}

void MusicStringField::ensureVisible(int position) {
    const int line = lines_.lineOf(std::clamp(position, 0, textLength()));
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value()) {
        bar->setValue(line);
    } else if (line >= bar->value() + VisibleLines()) {
        bar->setValue(line - VisibleLines() + 1);
    }
}

int MusicStringField::PositionInLine(int line, double x) const {
    const int begin = lines_.start(line);
    const int end = lines_.end(text_, line);
    double left = kMargin;
    for (int i = begin; i < end; ++i) {
        // The border between two caret places is the middle of a character: for one from 4 to 12,
        // x = 7 gives the place before it and x = 9 the one after. Characters without width are
        // stepped over.
        const double width = WrappedLines::CellsOf(text_.at(i)) * cellWidth_;
        if (width > 0 && x < left + width / 2) {
            return i;
        }
        left += width;
    }
    // At a wrap the line's last position shows on the next line: stop before the last character.
    if (line + 1 < lines_.count() && end == lines_.start(line + 1) && end > begin) {
        return PreviousPosition(end);
    }
    return end;
}

int MusicStringField::PositionAt(QPoint point) const {
    // Integer division rounds towards zero, so points above the first row need one more taken off:
    // y = 3 gives row -1, not 0. That lets a drag above the text scroll up.
    const int row = (point.y() - kMargin) / lineHeight_ - (point.y() < kMargin ? 1 : 0);
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, lines_.count() - 1);
    return PositionInLine(line, point.x());
}

int MusicStringField::NextPosition(int position) const {
    if (position >= textLength()) {
        return textLength();
    }
    const QChar c = text_.at(position);
    // A surrogate pair or a CR LF counts as one step, so the caret does not come to rest inside
    // it. PreviousPosition keeps the same rule backwards.
    const bool pair = position + 1 < textLength() &&
                      ((c.isHighSurrogate() && text_.at(position + 1).isLowSurrogate()) ||
                       (c == QLatin1Char('\r') && text_.at(position + 1) == QLatin1Char('\n')));
    return position + (pair ? 2 : 1);
}

int MusicStringField::PreviousPosition(int position) const {
    if (position <= 0) {
        return 0;
    }
    const QChar c = text_.at(position - 1);
    const bool pair =
        position >= 2 && ((c.isLowSurrogate() && text_.at(position - 2).isHighSurrogate()) ||
                          (c == QLatin1Char('\n') && text_.at(position - 2) == QLatin1Char('\r')));
    return position - (pair ? 2 : 1);
}

// Ctrl+Right: past the rest of this word and the blanks and marks after it, to the next word.
int MusicStringField::NextWordStart(int position) const {
    // In `abc, def` position 1 goes to 5. From 5, PreviousWordStart goes back over the blank and
    // comma and on to 0.
    int at = position;
    while (at < textLength() && IsWordCharacter(text_.at(at))) {
        ++at;
    }
    while (at < textLength() && !IsWordCharacter(text_.at(at))) {
        ++at;
    }
    return at;
}

// Ctrl+Left: back over blanks and marks, then to the start of the word before them.
int MusicStringField::PreviousWordStart(int position) const {
    int at = position;
    while (at > 0 && !IsWordCharacter(text_.at(at - 1))) {
        --at;
    }
    while (at > 0 && IsWordCharacter(text_.at(at - 1))) {
        --at;
    }
    return at;
}

// ---- Caret and keys

// The caret blinks at the desktop's rate while the field has the focus, and shows at once
// whenever it moves or the text changes, so it is never hidden while the user works.
void MusicStringField::RestartBlink() {
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        // The flash time is a full cycle of shown and hidden, hence half of it per phase. At zero
        // or less, or without focus, the timer stops with the caret left on.
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
    viewport()->update();
}

void MusicStringField::timerEvent(QTimerEvent* event) {
    // Other timers of the scroll area arrive here too and belong to the base class.
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretOn_ = !caretOn_;
    viewport()->update(cursorRect());
}

void MusicStringField::MoveCursor(int position, bool keepAnchor) {
    // The caller passes an offset already inside the text. `desiredX_` is left alone, so that
    // moves up and down can keep their column.
    cursor_.position = position;
    if (!keepAnchor) {
        cursor_.anchor = position;
    }
    // Ends the run of typing, so the next character begins a new undo step.
    typing_ = false;
    ensureCursorVisible();
    RestartBlink();
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit cursorPositionChanged();
}

bool MusicStringField::MoveByKey(QKeyEvent& event) {
    const bool extend = event.modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const int line = lines_.lineOf(cursor_.position);
    int target = cursor_.position;
    bool vertical = false;
    // The x is taken at the first move up or down and kept through the next ones, so passing a
    // short line does not lose the column. Moving beyond the first or last line goes to the start
    // or end of the text.
    const auto lineMove = [&](int to) {
        vertical = true;
        if (desiredX_ < 0) {
            desiredX_ = XOf(cursor_.position);
        }
        target = PositionInLine(std::clamp(to, 0, lines_.count() - 1), desiredX_);
        if (to < 0) {
            target = 0;
        } else if (to >= lines_.count()) {
            target = textLength();
        }
    };
    switch (event.key()) {
    case Qt::Key_Left:
        if (control) {
            target = PreviousWordStart(cursor_.position);
        } else {
            // Without Shift a selection collapses to its side instead of moving one further: with
            // 3-7 selected, Left gives 3 and Right gives 7.
            target = !extend && cursor_.hasSelection() ? cursor_.selectionStart()
                                                       : PreviousPosition(cursor_.position);
        }
        break;
    case Qt::Key_Right:
        if (control) {
            target = NextWordStart(cursor_.position);
        } else {
            target = !extend && cursor_.hasSelection() ? cursor_.selectionEnd()
                                                       : NextPosition(cursor_.position);
        }
        break;
    case Qt::Key_Up:
        lineMove(line - 1);
        break;
    case Qt::Key_Down:
        lineMove(line + 1);
        break;
    case Qt::Key_PageUp:
        lineMove(line - VisibleLines());
        break;
    case Qt::Key_PageDown:
        lineMove(line + VisibleLines());
        break;
    case Qt::Key_Home:
        target = control ? 0 : lines_.start(line);
        break;
    case Qt::Key_End:
        target = control ? textLength() : lines_.end(text_, line);
        break;
    default:
        // Not a caret key: nothing has changed and keyPressEvent goes on with it.
        return false;
    }
    if (!vertical) {
        // A sideways move sets a new column, so the remembered one is forgotten.
        desiredX_ = -1;
    }
    MoveCursor(target, extend);
    return true;
}

void MusicStringField::keyPressEvent(QKeyEvent* event) {
    // Tested first, so the desktop's shortcuts for these commands are not taken for caret moves or
    // typing.
    const std::pair<QKeySequence::StandardKey, void (MusicStringField::*)()> commands[] = {
        {QKeySequence::Copy, &MusicStringField::copy},
        {QKeySequence::Cut, &MusicStringField::cut},
        {QKeySequence::Paste, &MusicStringField::paste},
        {QKeySequence::Undo, &MusicStringField::undo},
        {QKeySequence::Redo, &MusicStringField::redo},
        {QKeySequence::SelectAll, &MusicStringField::selectAll},
    };
    for (const auto& [key, command] : commands) {
        if (event->matches(key)) {
            (this->*command)();
            return;
        }
    }
    if (MoveByKey(*event)) {
        return;
    }
    const bool erase = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (erase && !readOnly_) {
        if (!cursor_.hasSelection()) {
            const bool back = event->key() == Qt::Key_Backspace;
            // With nothing selected, the neighbouring character is selected first and then removed
            // the same way, so a surrogate pair goes as a whole.
            cursor_.anchor =
                back ? PreviousPosition(cursor_.position) : NextPosition(cursor_.position);
        }
        typing_ = false;
        ReplaceSelection(QString());
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!readOnly_) {
            // A line break is an undo step of its own and ends the run of typing.
            typing_ = false;
            ReplaceSelection(QStringLiteral("\n"));
        }
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !event->modifiers().testFlag(Qt::ControlModifier);
    if (printable && !readOnly_) {
        const bool wasTyping = typing_;
        // Replace reads `typing_` to decide about merging: typing over a selection begins a new
        // step. It is set to true only afterwards, so that the next character can join this one.
        typing_ = !cursor_.hasSelection() && wasTyping;
        ReplaceSelection(typed);
        typing_ = true;
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// A Japanese input method composes in place (drawn at the caret, not yet part of the text) and
// then commits what was chosen.
void MusicStringField::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    if (event->replacementLength() > 0) {
        // The range is given relative to the caret: at 10, start -3 and length 3 select 7 to 10,
        // which the committed text then replaces.
        const int from = std::clamp(cursor_.position + event->replacementStart(), 0, textLength());
        const int to = std::clamp(from + event->replacementLength(), from, textLength());
        cursor_ = {from, to};
    }
    // Also runs with an empty commit when a range is to be replaced, which then just removes it.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        typing_ = false;
        ReplaceSelection(event->commitString());
    }
    // Each event brings the whole composition, so the old one is overwritten and an empty string
    // ends it.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant MusicStringField::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The surrounding text is the caret's line: the whole text may be megabytes.
    const int line = lines_.lineOf(cursor_.position);
    // Caret and anchor are reported relative to this offset, as they must match the surrounding
    // text handed out.
    const int lineStart = lines_.start(line);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        return text_.mid(lineStart, lines_.end(text_, line) - lineStart);
    case Qt::ImCursorPosition:
        return cursor_.position - lineStart;
    case Qt::ImAnchorPosition:
        // An anchor on another line is moved to the nearer end of this one: with the line at
        // 100-140, an anchor at 90 is reported as 0.
        return std::clamp(cursor_.anchor - lineStart, 0, lines_.end(text_, line) - lineStart);
    case Qt::ImCurrentSelection:
        return text_.mid(cursor_.selectionStart(),
                         cursor_.selectionEnd() - cursor_.selectionStart());
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse

void MusicStringField::mousePressEvent(QMouseEvent* event) {
    // The hook sees each press first, of any button; true means it dealt with the press and the
    // caret stays.
    if (onMouseDown && onMouseDown(*event)) {
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    desiredX_ = -1;
    MoveCursor(PositionAt(event->position().toPoint()),
               event->modifiers().testFlag(Qt::ShiftModifier));
}

void MusicStringField::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        // The anchor is still where the press put it, so dragging extends the selection from
        // there.
        MoveCursor(PositionAt(event->position().toPoint()), true);
    }
}

void MusicStringField::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void MusicStringField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int at = PositionAt(event->position().toPoint());
    // Grows from the clicked place in both directions. If neither neighbour belongs to a word, the
    // selection is empty.
    int begin = at;
    int end = at;
    while (begin > 0 && IsWordCharacter(text_.at(begin - 1))) {
        --begin;
    }
    while (end < textLength() && IsWordCharacter(text_.at(end))) {
        ++end;
    }
    cursor_.anchor = begin;
    MoveCursor(end, true);
}

void MusicStringField::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // In the editor the secondary click already brought up the Edit menu in onMouseDown.
    if (onMouseDown) {
        return;
    }
    QMenu menu(this);
    const bool editable = !readOnly_;
    menu.addAction(tr("取り消し"), this, &MusicStringField::undo)
        ->setEnabled(editable && !undo_.empty());
    menu.addSeparator();
    menu.addAction(tr("切り取り"), this, &MusicStringField::cut)
        ->setEnabled(editable && cursor_.hasSelection());
    menu.addAction(tr("コピー"), this, &MusicStringField::copy)->setEnabled(cursor_.hasSelection());
    menu.addAction(tr("貼り付け"), this, &MusicStringField::paste)->setEnabled(editable);
    menu.addSeparator();
    menu.addAction(tr("すべてを選択"), this, &MusicStringField::selectAll);
    menu.exec(event->globalPos());
}

void MusicStringField::dragEnterEvent(QDragEnterEvent* event) {
    // Entering follows the same rule as moving; Qt sends no moves or drop after a refused enter.
    dragMoveEvent(event);
}

void MusicStringField::dragMoveEvent(QDragMoveEvent* event) {
    if (readOnly_ || event->mimeData() == nullptr || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MusicStringField::dropEvent(QDropEvent* event) {
    if (readOnly_ || event->mimeData() == nullptr || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Also clears any selection, so the dropped text is inserted and does not replace what was
    // selected.
    MoveCursor(PositionAt(event->position().toPoint()), false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
}

// ---- Painting

void MusicStringField::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void MusicStringField::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Relayout();
    }
}

bool MusicStringField::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    const QPoint point = static_cast<QHelpEvent*>(event)->pos();
    // The character under the pointer, not the caret place nearest to it.
    int position = PositionAt(point);
    // PositionAt gives the place after a character when the pointer is on its right half. With
    // cells of 8, x = 9 on the first character gives 1, whose x of 12 lies beyond the pointer, so
    // 0 is meant. The line test keeps this from stepping back to the line above.
    if (position > 0 && XOf(position) > point.x() &&
        lines_.lineOf(position - 1) == lineOf(position)) {
        position = PreviousPosition(position);
    }
    const int mark = markAt(position);
    if (mark < 0) {
        QToolTip::hideText();
        event->ignore();
        // The tooltip event counts as handled with or without a mark, so the base class does not
        // see it.
        return true;
    }
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       marks_[static_cast<std::size_t>(mark)].reason, viewport());
    return true;
}

void MusicStringField::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void MusicStringField::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    RestartBlink();
}

void MusicStringField::scrollContentsBy(int, int) {
    // The bar moves in lines, so its deltas are no pixel distances to shift the picture by;
    // everything is painted again.
    viewport()->update();
}

void MusicStringField::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int first = verticalScrollBar()->value();
    // One line more than fits whole, for the one cut off at the bottom.
    const int last = std::min(lines_.count(), first + VisibleLines() + 1);
    for (int line = first; line < last; ++line) {
        PaintLine(painter, line, kMargin + (line - first) * lineHeight_);
        PaintMarks(painter, line, kMargin + (line - first) * lineHeight_);
    }
    // A composition is drawn in either phase of the blink, in place of the caret.
    const bool caretShown = hasFocus() && !readOnly_ && caretOn_;
    if (caretShown || !preedit_.isEmpty()) {
        const QRect caret = cursorRect();
        if (!preedit_.isEmpty()) {
            const double width = QFontMetricsF(font()).horizontalAdvance(preedit_);
            const QRectF box(caret.left(), caret.top(), width, lineHeight_);
            // The composition is not part of the text, so it is painted over the characters that
            // follow the caret.
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QPointF(caret.left(), caret.top() + ascent_), preedit_);
            painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
        } else {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
}

// A line is drawn in runs of narrow characters of one kind (plain, selected, highlighted), each
// at its cells; wide characters are drawn one by one, centred in their two cells.
void MusicStringField::PaintLine(QPainter& painter, int line, double top) const {
    const int begin = lines_.start(line);
    const int end = lines_.end(text_, line);
    const QPalette& colours = palette();
    // 2 is selected, 1 highlighted, 0 neither; where both overlap the selection wins.
    const auto backgroundOf = [&](int i) {
        if (i >= cursor_.selectionStart() && i < cursor_.selectionEnd()) {
            return 2;
        }
        return i >= highlightBegin_ && i < highlightEnd_ && highlightColour_.isValid() ? 1 : 0;
    };
    // The background in the low bits, the text's style above them.
    const auto kindOf = [&](int i) {
        // Two bits are enough for the background: selected text of style 3 is 2 | 3 << 2 = 14, and
        // 14 & 3 gives back 2.
        const int style = styles_.empty() ? 0 : styles_[static_cast<std::size_t>(i)];
        return backgroundOf(i) | style << 2;
    };
    double x = kMargin;
    int i = begin;
    while (i < end) {
        const int kind = kindOf(i);
        const bool wide = WrappedLines::CellsOf(text_.at(i)) == 2;
        int j = NextPosition(i);
        int cells = WrappedLines::CellsOf(text_.at(i));
        // A run ends where the kind changes or a wide character begins. Each run starts at its own
        // cell, so differences between font widths and cells do not add up along the line.
        while (!wide && j < end && kindOf(j) == kind && WrappedLines::CellsOf(text_.at(j)) == 1) {
            ++j;
            ++cells;
        }
        const QRectF box(x, top, cells * cellWidth_, lineHeight_);
        const int background = kind & 3;
        if (background == 2) {
            painter.fillRect(box, colours.color(QPalette::Highlight));
        } else if (background == 1) {
            painter.fillRect(box, highlightColour_);
        }
        painter.setPen(background == 2 ? colours.color(QPalette::HighlightedText) : StyleColour(i));
        const QString run = text_.mid(i, j - i);
        if (wide) {
            const double width = QFontMetricsF(painter.font()).horizontalAdvance(run);
            // A wide glyph of 12 in two cells of 8 begins (16 - 12) / 2 = 2 further right.
            painter.drawText(QPointF(x + (box.width() - width) / 2, top + ascent_), run);
        } else {
            painter.drawText(QPointF(x, top + ascent_), run);
        }
        x += box.width();
        i = j;
    }
}

QColor MusicStringField::StyleColour(int position) const {
    const std::size_t style = styles_.empty() ? 0 : styles_[static_cast<std::size_t>(position)];
    // Style numbers start at 1 for the first colour in the list. Style 0, a number beyond the list
    // and an invalid colour all give the palette's text colour.
    if (style == 0 || style > styleColours_.size() || !styleColours_[style - 1].isValid()) {
        return palette().color(QPalette::Text);
    }
    return styleColours_[style - 1];
}

// A wave under each mark's part of the line, below the text's baseline.
void MusicStringField::PaintMarks(QPainter& painter, int line, double top) const {
    if (marks_.empty()) {
        return;
    }
    const int begin = lines_.start(line);
    const int end = lines_.end(text_, line);
    // Skips the marks that, like all before them, end at or before the line's start. `markReach_`
    // never falls, so this takes a binary search and not a walk through every mark.
    const auto first = std::upper_bound(markReach_.begin(), markReach_.end(), begin);
    const double baseline = top + ascent_ + 2;
    const double step = 2;
    QPen pen(MarkColour());
    pen.setWidthF(1);
    painter.save();
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    for (auto i = static_cast<std::size_t>(first - markReach_.begin()); i < marks_.size(); ++i) {
        const Mark& mark = marks_[i];
        // Marks are sorted by `begin`, so none of the later ones can touch this line either.
        if (mark.begin >= end) {
            break;
        }
        // The reach may come from a longer mark further up, so this one can still end before the
        // line.
        if (mark.end <= begin) {
            continue;
        }
        const double left = XOf(std::max(mark.begin, begin));
        const double right = mark.end >= end ? XOf(end) : XOf(mark.end);
        QPainterPath wave;
        wave.moveTo(left, baseline);
        bool up = true;
        // The line swings between the baseline and 2 below it, and its last point is cut to
        // `right`: from 4 to 9 it passes 6 and 8 and ends at 9.
        for (double x = left + step; x <= right + step / 2; x += step, up = !up) {
            wave.lineTo(std::min(x, right), baseline + (up ? step : 0));
        }
        painter.drawPath(wave);
    }
    // Takes back the pen and antialiasing, as the same painter draws the next line's text.
    painter.restore();
}

} // namespace korrin
