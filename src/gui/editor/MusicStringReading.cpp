/*
 * Turns what the parser reported into styles and marks, and shows them in the field and a status
 * line. Convert runs where the parse is made and touches no widget; Show later moves its results
 * into the field on the GUI thread. From then on the field owns the marks, so the count and the F8
 * jump read them from there and stay right after edits. A style is the number of a TextKind, which
 * ties Convert to the colour list built in the constructor.
 */
#include "editor/MusicStringReading.h"

#include "editor/MusicStringParse.h"
#include "editor/Utf8Positions.h"
#include "music/MusicTextReport.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

namespace korrin {
MusicStringReading::MusicStringReading(MusicStringField& field, QLabel& status, QObject* parent)
    : QObject(parent), field_(field), status_(status) {
    std::vector<QColor> colours;
    // Style 0 means unstyled, so the list starts with kind 1 at index 0. Kinds must stay without
    // gaps and Ignored must stay last, or styles and colours no longer match.
    for (int kind = 1; kind <= static_cast<int>(TextKind::Ignored); ++kind) {
        colours.push_back(ColourOf(static_cast<TextKind>(kind)));
    }
    field_.setStyleColours(std::move(colours));
    // The key belongs to the window the field is in at this moment, so the field must be placed
    // there before this object is made.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), field_.window());
    next->setObjectName(QStringLiteral("NextMarkKey"));
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, &MusicStringReading::GoToNext);
    // Edits drop the marks they touch; the count follows at once.
    connect(&field_, &MusicStringField::textChanged, this, [this] { UpdateStatus(); });
    UpdateStatus();
}

void MusicStringReading::Show(ParsedMusicString& parsed, std::uint64_t generation) {
    // There is one style per UTF-16 unit, so another count than the field's length would colour
    // the wrong characters; the field then keeps what it shows.
    if (parsed.generation != generation ||
        parsed.styles.size() != static_cast<std::size_t>(field_.textLength())) {
        return;
    }
    field_.setCharacterStyles(std::move(parsed.styles));
    field_.setMarks(std::move(parsed.marks));
    UpdateStatus();
}

void MusicStringReading::GoToNext() {
    // Searching from the selection's start, not its end, keeps a mark that begins inside the one
    // just selected from being passed over.
    const int index = field_.nextMark(field_.textCursor().selectionStart());
    if (index < 0) {
        return;
    }
    const MusicStringField::Mark& mark = field_.marks()[static_cast<std::size_t>(index)];
    field_.setTextCursor({mark.begin, mark.end});
    field_.ensureVisible(mark.begin);
    field_.setFocus();
    UpdateStatus(index);
}

// `current` is an index into the field's marks, or -1 for the count alone. With three marks, index
// 1 shows 2/3 and the reason; the next edit calls this without an index, and the count returns.
void MusicStringReading::UpdateStatus(int current) {
    const auto count = static_cast<int>(field_.marks().size());
    if (count == 0) {
        status_.clear();
        status_.setToolTip(QString());
        return;
    }
    if (current >= 0) {
        const QString& reason = field_.marks()[static_cast<std::size_t>(current)].reason;
        status_.setText(tr("注意 %1/%2: %3").arg(current + 1).arg(count).arg(reason));
        status_.setToolTip(reason);
        return;
    }
    status_.setText(tr("注意 %1件 (F8で次へ)").arg(count));
    status_.setToolTip(QString());
}

void MusicStringReading::Convert(MusicTextReport& report, const Utf8Positions& positions,
                                 qsizetype length, ParsedMusicString& parsed) {
    parsed.styles.assign(static_cast<std::size_t>(length), 0);
    const std::vector<TextKind>& kinds = report.Kinds();
    // Kinds go by byte, styles by UTF-16 unit: "8あ" has four bytes but two styles. Bytes of one
    // character write to the same element, and the last one that isn't Plain decides.
    for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
        if (kinds[byte] != TextKind::Plain) {
            const int character = positions.CharacterAt(byte);
            // A position equal to `length` is the end of the text, one past the last style, and
            // must not be written.
            if (character < length) {
                parsed.styles[static_cast<std::size_t>(character)] =
                    static_cast<std::uint8_t>(kinds[byte]);
            }
        }
    }
    const std::vector<TextDiagnostic>& diagnostics = report.Diagnostics();
    parsed.marks.reserve(diagnostics.size());
    for (const TextDiagnostic& diagnostic : diagnostics) {
        parsed.marks.push_back({positions.CharacterAt(diagnostic.range.begin),
                                positions.CharacterAt(diagnostic.range.end), Reason(diagnostic)});
    }
}

// Darker, quiet tones that stay readable on the field's grey (204, 204, 204).
QColor MusicStringReading::ColourOf(TextKind kind) {
    // Without a default label the compiler can warn when a new kind has no colour; Plain falls
    // through to an invalid QColor.
    switch (kind) {
    case TextKind::Note:
        return {0, 0, 0};
    case TextKind::Accidental:
        return {120, 40, 120};
    case TextKind::Length:
        return {20, 70, 150};
    case TextKind::Dot:
    case TextKind::Bracket:
        return {30, 110, 140};
    case TextKind::Octave:
        return {150, 70, 0};
    case TextKind::Rest:
        return {30, 100, 40};
    case TextKind::Ignored:
        return {110, 110, 110};
    case TextKind::Plain:
        break;
    }
    return {};
}

QString MusicStringReading::Reason(const TextDiagnostic& diagnostic) {
    // Only the two pitch kinds put `value` into their text. A pitch of 110, for instance, lies
    // within 0 to 127 but above 108, which is what PitchOffKeyboard describes. A kind without a
    // case gives an empty reason.
    switch (diagnostic.kind) {
    case DiagnosticKind::SkippedText:
        return tr("音楽の記法にない文字です。読み飛ばされます。");
    case DiagnosticKind::RestCase:
        return tr("休符は小文字の「(rest)」だけです。これは一文字ずつ読まれます。");
    case DiagnosticKind::OctaveWithoutDigit:
        return tr("「O」の後に数字がありません。次の文字を取ってオクターブ0になります。");
    case DiagnosticKind::OctaveTwoDigits:
        return tr("「O」が読む数字は一つだけです。二つ目の数字は長さになります。");
    case DiagnosticKind::PitchOutsideMidi:
        return tr("オクターブ記号でこの音は%1になり、0〜127の外です。").arg(diagnostic.value);
    case DiagnosticKind::PitchOffKeyboard:
        return tr("オクターブ記号でこの音は%1になり、鍵盤(21〜108)の外です。")
            .arg(diagnostic.value);
    case DiagnosticKind::LengthZero:
        return tr("長さが0ミリ秒になります。次の長さの数字まで音が出ません。");
    case DiagnosticKind::LoneDot:
        return tr("付点は直前の長さの数字にだけ付きます。読み飛ばされます。");
    case DiagnosticKind::UnusedBracket:
        return tr("次の長さの数字までに、この長さの変更を使う音符も休符もありません。");
    }
    return {};
}

} // namespace korrin
