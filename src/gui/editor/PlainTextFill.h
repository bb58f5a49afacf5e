#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace korrin {

class MusicStringField;

// Puts a long text into a MusicStringField a piece per turn of the event loop: setting 16 MB at
// once keeps the GUI thread for too long. The pieces are the text's own characters, in order,
// so the field ends up holding exactly `text`. Until the last piece is in, the field is
// read-only and keeps no undo history; Finish puts the rest in at once, for whoever needs the
// whole text now. Short texts go in at once.
class PlainTextFill : public QObject {
public:
    static constexpr qsizetype kPieceChars = 128 * 1024;

    explicit PlainTextFill(MusicStringField& field, QObject* parent = nullptr);

    // Replaces the field's text by `text`; `done` runs once all of it is in (at once for a
    // short text).
    void Start(const QString& text, std::function<void()> done = {});
    // As Start, with the first `length` characters of `text` (kept, not copied).
    void Start(const QString& text, qsizetype length, std::function<void()> done = {});
    bool busy() const { return busy_; }
    void Finish();

private:
    void Step();
    QString NextPiece();
    void Done();

    MusicStringField& field_;
    QTimer timer_;
    QString text_;
    qsizetype end_ = 0;
    qsizetype at_ = 0;
    bool busy_ = false;
    bool wasReadOnly_ = false;
    bool wasUndoEnabled_ = true;
    std::function<void()> done_;
};

} // namespace korrin
