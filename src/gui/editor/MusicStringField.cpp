#include "editor/MusicStringField.h"

#include "editor/PlainTextFill.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace korrin {
namespace {

// How far past the chunk size a break may move to find a good place.
constexpr int kBreakSearch = 64;

bool StartsANote(QChar c) {
    const char16_t u = c.toUpper().unicode();
    return (u >= u'A' && u <= u'G') || u == u'P' || u == u',';
}

bool IsOctaveLetter(QChar c) {
    return c == QLatin1Char('O') || c == QLatin1Char('o');
}

} // namespace

MusicStringField::MusicStringField(QWidget* parent)
    : QPlainTextEdit(parent), fill_(std::make_unique<PlainTextFill>(*this)) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A music string has no blanks to break at; wrap it anywhere.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

MusicStringField::~MusicStringField() = default;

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

QString MusicStringField::WithLineBreaks(const QString& text) {
    QString out;
    int lineLength = 0;
    AppendWithLineBreaks(text, 0, text.size(), lineLength, out);
    return out;
}

void MusicStringField::AppendWithLineBreaks(const QString& text, qsizetype begin, qsizetype end,
                                            int& lineLength, QString& out) {
    out.reserve(out.size() + (end - begin) + (end - begin) / kLineChunk + 1);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        const bool goodPlace = StartsANote(c) && i > 0 && !IsOctaveLetter(text.at(i - 1));
        if (lineLength >= kLineChunk && (goodPlace || lineLength >= kLineChunk + kBreakSearch)) {
            out += QLatin1Char('\n');
            lineLength = 0;
        }
        out += c;
        lineLength = (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? 0 : lineLength + 1;
    }
}

void MusicStringField::setMusicString(const QString& text) {
    setMusicString(text, text.size());
}

void MusicStringField::setMusicString(const QString& text, qsizetype length) {
    fill_->Start(text, length, length > kLineChunk);
}

void MusicStringField::finishSetting() {
    fill_->Finish();
}

void MusicStringField::insertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText() && source->text().size() > kLineChunk) {
        insertPlainText(WithLineBreaks(source->text()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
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
