/*
 * Start keeps the text and replaces the field's content with the first piece; for a long text each
 * zero-interval timeout then runs Step, which appends the next piece and rearms the timer until
 * at_ reaches end_. Finish loops over the same Step. The field's read-only and undo flags are put
 * back before Done runs the callback.
 */
#include "editor/PlainTextFill.h"

#include "editor/MusicStringField.h"

#include <algorithm>
#include <utility>

namespace korrin {

PlainTextFill::PlainTextFill(MusicStringField& field, QObject* parent)
    : QObject(parent), field_(field) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &PlainTextFill::Step);
}

void PlainTextFill::Start(const QString& text, std::function<void()> done) {
    Start(text, text.size(), std::move(done));
}

void PlainTextFill::Start(const QString& text, qsizetype length, std::function<void()> done) {
    // A fill under way is dropped without running its callback. Its saved flags go back first;
    // otherwise the values saved below would be the fill's own, leaving the field read-only for
    // good.
    if (busy_) {
        timer_.stop();
        busy_ = false;
        field_.setUndoRedoEnabled(wasUndoEnabled_);
        field_.setReadOnly(wasReadOnly_);
    }
    text_ = text;
    end_ = std::clamp<qsizetype>(length, 0, text.size());
    at_ = 0;
    done_ = std::move(done);
    const bool inPieces = end_ > kPieceChars;
    if (inPieces) {
        // Read-only from the first piece on, so that whoever watches the field's changes
        // knows the pieces that follow belong to this one.
        busy_ = true;
        wasReadOnly_ = field_.isReadOnly();
        wasUndoEnabled_ = field_.isUndoRedoEnabled();
        field_.setReadOnly(true);
        field_.setUndoRedoEnabled(false);
    }
    field_.setPlainText(NextPiece());
    // A text one character over the limit can still fit the first piece, when a surrogate pair
    // straddles the limit.
    if (at_ >= end_) {
        if (inPieces) {
            busy_ = false;
            field_.setUndoRedoEnabled(wasUndoEnabled_);
            field_.setReadOnly(wasReadOnly_);
        }
        Done();
        return;
    }
    timer_.start();
}

void PlainTextFill::Finish() {
    while (busy()) {
        Step();
    }
}

void PlainTextFill::Step() {
    timer_.stop();
    field_.appendPiece(NextPiece());
    if (at_ < end_) {
        timer_.start();
        return;
    }
    busy_ = false;
    field_.setUndoRedoEnabled(wasUndoEnabled_);
    field_.setReadOnly(wasReadOnly_);
    Done();
}

QString PlainTextFill::NextPiece() {
    // 300000 characters go in as 131072, 131072 and 37856.
    qsizetype end = std::min(end_, at_ + kPieceChars);
    // Keeps a surrogate pair in one piece, so that no piece holds half a character.
    if (end < end_ && text_.at(end - 1).isHighSurrogate()) {
        ++end;
    }
    QString piece = text_.mid(at_, end - at_);
    at_ = end;
    return piece;
}

void PlainTextFill::Done() {
    text_.clear();
    field_.setModified(false);
    // Emptying done_ before the call lets the callback start another fill with a callback of its
    // own.
    if (auto done = std::exchange(done_, nullptr)) {
        done();
    }
}

} // namespace korrin
