#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace korrin {

class PlainTextFill;

// The multi-line field that holds the music string. A mouse press first goes to the owner's
// handler; unless that reports it handled, the field places the caret as usual.
class MusicStringField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MusicStringField(QWidget* parent = nullptr);
    ~MusicStringField() override;

    // Lines longer than this get line breaks when the program sets the text or text is pasted.
    static constexpr int kLineChunk = 1024;

    std::function<bool(QMouseEvent&)> onMouseDown;

    // Sets a music string of any length. Qt lays out a paragraph as a whole on every change,
    // so a 100 KB string on one line would cost tens of milliseconds per keystroke; it is held
    // as lines of about kLineChunk characters instead, which the parser reads as one string.
    void setMusicString(const QString& text);
    // Sets the first `length` characters of `text`, without copying them first.
    void setMusicString(const QString& text, qsizetype length);
    // `text` with a line break after about every kLineChunk characters of a long line, placed
    // before a note or rest so that no command is split.
    static QString WithLineBreaks(const QString& text);
    // WithLineBreaks for characters [begin, end) of `text`, appended to `out`; `lineLength`
    // carries the length of the line being written from one call to the next.
    static void AppendWithLineBreaks(const QString& text, qsizetype begin, qsizetype end,
                                     int& lineLength, QString& out);
    // A long text set by setMusicString goes in over several turns of the event loop; this
    // puts the rest in now (for readers of the whole text).
    void finishSetting();

    // Characters before the caret (the start of a selection).
    int caretOffset() const;
    void setCaretOffset(int offset);
    // Inserts `text` at `offset` without touching any selection, then puts the caret after it.
    void insertAt(int offset, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::unique_ptr<PlainTextFill> fill_;
};

} // namespace korrin
