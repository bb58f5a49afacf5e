#pragma once

#include <QPlainTextEdit>
#include <functional>

namespace korrin {

// The multi-line field that holds the music string. A mouse press first goes to the owner's
// handler; unless that reports it handled, the field places the caret as usual.
class MusicStringField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MusicStringField(QWidget* parent = nullptr);

    std::function<bool(QMouseEvent&)> onMouseDown;

    // Characters before the caret (the start of a selection).
    int caretOffset() const;
    void setCaretOffset(int offset);
    // Inserts `text` at `offset` without touching any selection, then puts the caret after it.
    void insertAt(int offset, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace korrin
