#pragma once

#include "editor/MusicStringField.h"
#include "music/MusicTextSink.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;

namespace korrin {

class MusicTextReport;
class Utf8Positions;
struct ParsedMusicString;

// Shows in the music-string field what the parser read: each character coloured by its kind,
// the diagnostics underlined with their reasons, and their count in a status line. F8 (or
// GoToNext) selects the next diagnostic after the caret.
class MusicStringReading : public QObject {
    Q_OBJECT
public:
    MusicStringReading(MusicStringField& field, QLabel& status, QObject* parent = nullptr);

    // Takes the styles and marks of a parse of the field's text as it is now (of `generation`;
    // a parse of an older text is left alone, its positions no longer fit).
    void Show(ParsedMusicString& parsed, std::uint64_t generation);
    void GoToNext();

    // On the parsing thread: fills `parsed`'s styles and marks from what `report` kept of the
    // UTF-8 form of a text of `length` UTF-16 units.
    static void Convert(MusicTextReport& report, const Utf8Positions& positions, qsizetype length,
                        ParsedMusicString& parsed);
    // The colour of each kind, on the field's grey.
    static QColor ColourOf(TextKind kind);
    // Why a diagnostic was made, in Japanese.
    static QString Reason(const TextDiagnostic& diagnostic);

private:
    void UpdateStatus(int current = -1);

    MusicStringField& field_;
    QLabel& status_;
};

} // namespace korrin
