#pragma once

#include "editor/WrappedLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;

namespace korrin {

class PlainTextFill;

// The multi-line field that holds the music string, exactly as it was set, typed or pasted:
// CR, LF and CR LF stay as they are, and nothing is added for the display. It wraps the text
// visually at a fixed pitch (one cell a character, two for a wide one) and lays out only the
// lines in view, so a megabyte on one line types as fast as a short string (Qt's text
// widgets lay out a paragraph as a whole on every change).
//
// A mouse press first goes to the owner's handler; unless that reports it handled, the field
// places the caret as usual.
class MusicStringField : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The caret and the selection: `anchor` is where the selection began, `position` the caret.
    struct Cursor {
        int anchor = 0;
        int position = 0;
        bool hasSelection() const { return anchor != position; }
        int selectionStart() const { return std::min(anchor, position); }
        int selectionEnd() const { return std::max(anchor, position); }
    };

    explicit MusicStringField(QWidget* parent = nullptr);
    ~MusicStringField() override;

    std::function<bool(QMouseEvent&)> onMouseDown;

    // Sets a music string of any length; a long one goes in over several turns of the event
    // loop (see PlainTextFill).
    void setMusicString(const QString& text);
    // Sets the first `length` characters of `text`, without copying them first.
    void setMusicString(const QString& text, qsizetype length);
    // Puts the rest of a text still going in now (for readers of the whole text).
    void finishSetting();

    // Characters before the caret (the start of a selection).
    int caretOffset() const;
    void setCaretOffset(int offset);
    // Inserts `text` at `offset` without touching any selection, then puts the caret after it.
    void insertAt(int offset, const QString& text);

    // The text, as set, typed and pasted, and its length in UTF-16 units.
    const QString& toPlainText() const { return text_; }
    int textLength() const { return static_cast<int>(text_.size()); }
    // Replaces the whole text; clears the undo history and the modified flag.
    void setPlainText(const QString& text);
    // Adds `text` at the end, outside the undo history (for a text going in in pieces).
    void appendPiece(const QString& text);
    // Replaces the selection by `text`, as typing or pasting it would.
    void insertPlainText(const QString& text);

    Cursor textCursor() const { return cursor_; }
    void setTextCursor(Cursor cursor);

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // Whether the user changed the text since it was last set.
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    void setUndoRedoEnabled(bool enabled);
    bool isUndoRedoEnabled() const { return undoEnabled_; }
    bool isUndoAvailable() const { return !undo_.empty(); }

    // The text [begin, end) drawn on `colour` (the heard entry during playback); the caret and
    // the selection stay as they are. An empty range removes it.
    void setHighlight(int begin, int end, const QColor& colour = QColor());
    int highlightBegin() const { return highlightBegin_; }
    int highlightEnd() const { return highlightEnd_; }
    QColor highlightColour() const { return highlightColour_; }

    // How each character's text is coloured: style s is drawn in `colours[s - 1]`, style 0 (and
    // any without a colour) in the palette's text colour.
    void setStyleColours(std::vector<QColor> colours);
    // One style for each UTF-16 unit of the text; ignored unless it is as long as the text.
    // Edits keep it in step with the text, new characters taking style 0 until told again.
    void setCharacterStyles(std::vector<std::uint8_t> styles);
    const std::vector<std::uint8_t>& characterStyles() const { return styles_; }

    // A range of the text underlined with a wave, whose reason shows when the pointer rests
    // on it.
    struct Mark {
        int begin = 0;
        int end = 0;
        QString reason;
    };
    // The colour of the marks' waves.
    static QColor MarkColour() { return {200, 30, 30}; }
    // `marks` in text order (by begin). Edits move them with the text and drop those they touch.
    void setMarks(std::vector<Mark> marks);
    const std::vector<Mark>& marks() const { return marks_; }
    // The first mark that begins after `position`, or else the first of all; -1 when none.
    int nextMark(int position) const;
    // The mark over the character at `position`, or -1.
    int markAt(int position) const;

    // The caret's rectangle at `position`, in viewport coordinates.
    QRect cursorRect(int position) const;
    QRect cursorRect() const { return cursorRect(cursor_.position); }
    // Scrolls (by whole lines) so that the line of `position` is in view; the caret stays.
    void ensureVisible(int position);
    void ensureCursorVisible() { ensureVisible(cursor_.position); }
    // The visual line showing `position`, and how many there are (for the scroll bar).
    int lineOf(int position) const { return lines_.lineOf(position); }
    int lineCount() const { return lines_.count(); }

    // The input method sees the caret's line (the whole text may be megabytes).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    // As QTextDocument::contentsChange: at `position`, `charsRemoved` characters were replaced
    // by `charsAdded`; emitted for every change of the text, whoever made it.
    void contentsChange(int position, int charsRemoved, int charsAdded);
    // The same change with its text: `removed` was at `position` and `added` is there now
    // (what an undo history needs; the removed text is copied only while this is connected).
    void textReplaced(int position, const QString& removed, const QString& added);
    void textChanged();
    void cursorPositionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    virtual void insertFromMimeData(const QMimeData* source);

private:
    struct Edit {
        int position = 0;
        QString removed;
        QString added;
        Cursor before;
    };

    // The one place the text changes: [position, position + removed) becomes `added`.
    void Replace(int position, int removed, const QString& added, bool recordUndo);
    void ReplaceSelection(const QString& text);
    void Relayout();
    void UpdateScrollBar();
    void MoveCursor(int position, bool keepAnchor);
    bool MoveByKey(QKeyEvent& event);
    int PositionAt(QPoint point) const;
    int PositionInLine(int line, double x) const;
    int NextPosition(int position) const;
    int PreviousPosition(int position) const;
    int NextWordStart(int position) const;
    int PreviousWordStart(int position) const;
    void RestartBlink();
    double XOf(int position) const;
    int VisibleLines() const;
    void PaintLine(QPainter& painter, int line, double top) const;
    void PaintMarks(QPainter& painter, int line, double top) const;
    void MoveStylesAndMarks(int position, int removed, int added);
    void UpdateMarkReach();
    QColor StyleColour(int position) const;

    QString text_;
    WrappedLines lines_;
    Cursor cursor_;
    QString preedit_;
    double cellWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    double desiredX_ = -1;
    bool readOnly_ = false;
    QBasicTimer blink_;
    bool caretOn_ = true;
    bool modified_ = false;
    bool undoEnabled_ = true;
    bool typing_ = false;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    int highlightBegin_ = 0;
    int highlightEnd_ = 0;
    QColor highlightColour_;
    std::vector<QColor> styleColours_;
    std::vector<std::uint8_t> styles_;
    std::vector<Mark> marks_;
    // markReach_[i]: the furthest end of marks 0..i, to find the marks over a line quickly.
    std::vector<int> markReach_;
    std::unique_ptr<PlainTextFill> fill_;
};

} // namespace korrin
