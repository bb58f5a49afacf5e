/*
 * Builds the Japanese texts shown when melody files are opened, saved or recovered. Failure texts
 * come out of one helper as a sentence naming the file or folder, a reason line when one is known,
 * and the English detail. Reasons are found by searching that English text for known phrases, so
 * the wording used by the readers and writers is an interface these functions depend on. Nothing
 * here shows a message or keeps state.
 */
#include "editor/MelodyFileMessages.h"

#include "editor/ExportMessages.h"
#include "io/MelodyFile.h"

#include <QDir>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace korrin {
namespace {

// Paths inside Qt use `/`; on Windows this shows `C:/songs/a.txt` as `C:\songs\a.txt`.
QString Named(const QString& file) {
    return QDir::toNativeSeparators(file);
}

// `arg` is applied to the detail template alone and not to the joined text, so a `%1` inside a
// file name in `text` stays as it is. An empty reason leaves out its line.
QString WithDetail(QString text, const QString& reason, const std::string& detail) {
    if (!reason.isEmpty()) {
        text += QStringLiteral("\n") + reason;
    }
    return text + MelodyFileMessages::tr("\n\n詳細: %1").arg(QString::fromStdString(detail));
}

// The error's kind decides first. Only `Failed` goes on to the system error texts, and an empty
// result means no known reason, which WithDetail then leaves out.
QString ReadReason(const FileReadError& error) {
    switch (error.kind()) {
    case FileReadError::Kind::TooLarge:
        return MelodyFileMessages::tr("ファイルが大きすぎます（256MBまで）。");
    case FileReadError::Kind::UnsupportedVersion:
        return MelodyFileMessages::tr(
            "このKorrinMusicが知らない形式のメロディーファイルです（新しい版で保存されたもの）。");
    case FileReadError::Kind::Failed:
        break;
    }
    // The macro only marks the sentences for translation under this class's context; the lookup
    // happens in `tr` at the match. A new entry needs the same context name, or its translation is
    // not found.
    const std::array<std::pair<int, const char*>, 5> reasons = {{
        {ENOENT, QT_TRANSLATE_NOOP("MelodyFileMessages", "ファイルが見つかりません。")},
        {EACCES, QT_TRANSLATE_NOOP("MelodyFileMessages", "ファイルを読む権限がありません。")},
        {EPERM, QT_TRANSLATE_NOOP("MelodyFileMessages", "ファイルを読む権限がありません。")},
        {EISDIR, QT_TRANSLATE_NOOP("MelodyFileMessages", "ファイルではなくフォルダです。")},
        {EIO, QT_TRANSLATE_NOOP("MelodyFileMessages", "読み込み中にエラーが起きました。")},
    }};
    // The error code itself is not used here: the text of each listed code is searched for in the
    // message. The message must therefore contain strerror's wording for the code, in the same
    // language.
    const std::string_view text(error.what());
    for (const auto& [code, reason] : reasons) {
        if (text.find(std::strerror(code)) != std::string_view::npos) {
            return MelodyFileMessages::tr(reason);
        }
    }
    return {};
}

// One warning of MelodyFile::Decode: "NAME: no KEY given; using N", "NAME: KEY 'V' is no whole
// number; using N" or "NAME: KEY V is outside A-B; using N".
QString HeaderWarning(std::string_view warning) {
    // The last match is taken, as a quoted value could hold the same words. The 8 skipped
    // characters are `; using ` itself: from `...; using 120` the value is `120`.
    const std::size_t using_ = warning.rfind("; using ");
    const QString value = using_ == std::string_view::npos
                              ? QString()
                              : QString::fromStdString(std::string(warning.substr(using_ + 8)));
    const bool tempo = warning.find("tempo") != std::string_view::npos;
    const QString key = tempo ? QStringLiteral("TEMPO") : MelodyFileMessages::tr("楽器");
    // The colon matters: `KEY 'V' is no whole number` also holds ` no `, but not right after a
    // colon. A warning that fits neither this test nor the next is told as out of range.
    if (warning.find(": no ") != std::string_view::npos) {
        return MelodyFileMessages::tr("%1の指定がないため、%2にしました。").arg(key, value);
    }
    if (warning.find("no whole number") != std::string_view::npos) {
        return MelodyFileMessages::tr("%1の値が数ではないため、%2にしました。").arg(key, value);
    }
    return MelodyFileMessages::tr("%1の値が範囲の外にあるため、%2にしました。").arg(key, value);
}

} // namespace

QString MelodyFileMessages::ReadFailed(const QString& file, const FileReadError& error) {
    return WithDetail(tr("「%1」を開けませんでした。").arg(Named(file)), ReadReason(error),
                      error.what());
}

QString MelodyFileMessages::SaveFailed(const QString& file, const std::string& detail) {
    return WithDetail(
        tr("「%1」に保存できませんでした。元のファイルはそのまま残っています。").arg(Named(file)),
        ExportMessages::ReasonOf(detail), detail);
}

QString MelodyFileMessages::InvalidUtf8(const QString& file, std::size_t count,
                                        std::size_t firstOffset) {
    // The offset counts from 0 and the message from 1, so a bad byte at offset 0 is shown as byte
    // 1.
    return tr("「%1」には UTF-8 として読めないバイトが %2 バイトあります（最初は %3 "
              "バイト目）。\nそれらは U+FFFD（\uFFFD）として表示されています。このまま保存すると、"
              "元のバイトは U+FFFD に置き換わります。")
        .arg(Named(file))
        .arg(static_cast<qulonglong>(count))
        .arg(static_cast<qulonglong>(firstOffset + 1));
}

QStringList MelodyFileMessages::HeaderWarnings(const QString& file, const std::string& readerName,
                                               const std::vector<std::string>& warnings) {
    QStringList texts;
    for (const std::string& warning : warnings) {
        std::string_view text(warning);
        // The reader names the file first; the key is looked for after that name only.
        if (text.starts_with(readerName)) {
            text.remove_prefix(readerName.size());
        }
        // `readerName` serves only to strip the prefix; the user sees `file`. Each warning gives
        // one text, in the same order.
        texts << tr("「%1」: %2").arg(Named(file), HeaderWarning(text));
    }
    return texts;
}

QString MelodyFileMessages::NotFound(const QString& file) {
    return tr("「%1」が見つかりません。最近使ったファイルの一覧から外しました。").arg(Named(file));
}

QString MelodyFileMessages::NotARegularFile(const QString& file) {
    return tr("「%1」を開けませんでした。\nふつうのファイルではありません（装置など）。")
        .arg(Named(file));
}

QString MelodyFileMessages::RecoveryUnavailable(const QString& folder, const std::string& detail) {
    return WithDetail(tr("復元用のコピーを「%1」に保存できません。このまま続けますが、"
                         "プログラムが異常終了すると保存していない変更は失われます。")
                          .arg(Named(folder)),
                      ExportMessages::ReasonOf(detail), detail);
}

QString MelodyFileMessages::SaveQuestion(const QString& fileName) {
    return tr("「%1」への変更を保存しますか？").arg(fileName);
}

QString MelodyFileMessages::RestoreQuestion(const QString& sourceFile, const QString& savedAt) {
    // An empty source path stands for a melody that had no file yet.
    const QString source = sourceFile.isEmpty() ? tr("名称未設定") : Named(sourceFile);
    // Giving both values to one `arg` call fills them in together, so a `%2` within the path is
    // not replaced by the time.
    return tr("前回、保存されないまま終わったメロディー（%1、%2の時点）があります。"
              "復元しますか？")
        .arg(source, savedAt);
}

QString MelodyFileMessages::RestoreFailed(const std::string& detail) {
    // The empty reason leaves just the sentence and the detail.
    return WithDetail(tr("復元用のコピーを読めませんでした。コピーはそのまま残しています。"),
                      QString(), detail);
}

QString MelodyFileMessages::DiscardFailed(const std::string& detail) {
    return WithDetail(tr("復元用のコピーを削除できませんでした。"),
                      ExportMessages::ReasonOf(detail), detail);
}

} // namespace korrin
