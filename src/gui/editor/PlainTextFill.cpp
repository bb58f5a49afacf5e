#include "editor/PlainTextFill.h"

#include "editor/MusicStringField.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace korrin {

PlainTextFill::PlainTextFill(QPlainTextEdit& field, QObject* parent)
    : QObject(parent), field_(field) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &PlainTextFill::Step);
}

void PlainTextFill::Start(const QString& text, bool breakLines, std::function<void()> done) {
    Start(text, text.size(), breakLines, std::move(done));
}

void PlainTextFill::Start(const QString& text, qsizetype length, bool breakLines,
                          std::function<void()> done) {
    if (busy_) {
        timer_.stop();
        busy_ = false;
        field_.document()->setUndoRedoEnabled(true);
        field_.setReadOnly(wasReadOnly_);
    }
    text_ = text;
    end_ = std::clamp<qsizetype>(length, 0, text.size());
    at_ = 0;
    lineLength_ = 0;
    breakLines_ = breakLines;
    done_ = std::move(done);
    field_.setPlainText(NextPiece());
    if (at_ >= end_) {
        Done();
        return;
    }
    busy_ = true;
    wasReadOnly_ = field_.isReadOnly();
    field_.setReadOnly(true);
    field_.document()->setUndoRedoEnabled(false);
    timer_.start();
}

void PlainTextFill::Finish() {
    while (busy()) {
        Step();
    }
}

void PlainTextFill::Step() {
    timer_.stop();
    QTextCursor cursor(field_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(NextPiece());
    if (at_ < end_) {
        timer_.start();
        return;
    }
    busy_ = false;
    field_.document()->setUndoRedoEnabled(true);
    field_.setReadOnly(wasReadOnly_);
    Done();
}

QString PlainTextFill::NextPiece() {
    qsizetype end = std::min(end_, at_ + kPieceChars);
    // A CR LF split between two pieces would make two line breaks.
    if (end < end_ && text_.at(end - 1) == QLatin1Char('\r') &&
        text_.at(end) == QLatin1Char('\n')) {
        ++end;
    }
    QString piece;
    if (breakLines_) {
        MusicStringField::AppendWithLineBreaks(text_, at_, end, lineLength_, piece);
    } else {
        piece = text_.mid(at_, end - at_);
    }
    at_ = end;
    return piece;
}

void PlainTextFill::Done() {
    text_.clear();
    field_.document()->setModified(false);
    if (auto done = std::exchange(done_, nullptr)) {
        done();
    }
}

} // namespace korrin
