#include "editor/MusicStringField.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace korrin {

MusicStringField::MusicStringField(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A music string has no blanks to break at; wrap it anywhere.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int MusicStringField::caretOffset() const {
    return textCursor().selectionStart();
}

void MusicStringField::setCaretOffset(int offset) {
    QTextCursor cursor = textCursor();
    const int end = document()->characterCount() - 1;
    cursor.setPosition(std::clamp(offset, 0, end));
    setTextCursor(cursor);
}

void MusicStringField::insertAt(int offset, const QString& text) {
    const int end = document()->characterCount() - 1;
    const int at = std::clamp(offset, 0, end);
    // A cursor of its own edits only the affected block and keeps the field's undo history.
    QTextCursor cursor(document());
    cursor.setPosition(at);
    cursor.insertText(text);
    setCaretOffset(at + static_cast<int>(text.size()));
}

void MusicStringField::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown && onMouseDown(*event)) {
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void MusicStringField::contextMenuEvent(QContextMenuEvent* event) {
    // The secondary click already brought up the Edit menu in onMouseDown; the field's own
    // context menu would be a second one.
    event->accept();
}

} // namespace korrin
