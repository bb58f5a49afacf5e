/*
 * Builds the Japanese messages shown after an export, each put through Qt translation. A failure
 * message stacks up to three parts: what could not be written, a Japanese reason when ReasonOf
 * recognises one, and the writer's own account unchanged. The reason is found by searching that
 * account for known phrases, so those phrases are tied to the wording of the code that reports the
 * failure.
 */
#include "editor/ExportMessages.h"

#include <QDir>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace korrin {
namespace {

// A free function has no tr() of its own, so the context is spelled out and must match the one
// ExportMessages declares for its translations.
QString Detail(const std::string& detail) {
    return QCoreApplication::translate("ExportMessages", "\n\n詳細: %1")
        .arg(QString::fromStdString(detail));
}

// The parts are joined with + rather than arg(), so a percent sign in a file name already in the
// text cannot be taken for a placeholder.
QString WithReason(QString text, const std::string& detail) {
    const QString reason = ExportMessages::ReasonOf(detail);
    if (!reason.isEmpty()) {
        text += QStringLiteral("\n") + reason;
    }
    return text + Detail(detail);
}

} // namespace

QString ExportMessages::ReasonOf(const std::string& detail) {
    const std::array<std::pair<int, const char*>, 8> reasons = {{
        {EACCES, QT_TR_NOOP("このフォルダに書き込む権限がありません。")},
        {EPERM, QT_TR_NOOP("このフォルダに書き込む権限がありません。")},
        {EROFS, QT_TR_NOOP("書き込みのできない場所です。")},
        {ENOSPC, QT_TR_NOOP("ディスクの空きが足りません。")},
        {EDQUOT, QT_TR_NOOP("ディスクの使用量の上限に達しています。")},
        {ENOENT, QT_TR_NOOP("フォルダが見つかりません。")},
        {ENOTDIR, QT_TR_NOOP("フォルダが見つかりません。")},
        {EISDIR, QT_TR_NOOP("同じ名前のフォルダがあります。")},
    }};
    const std::string_view text(detail);
    // The writer's own refusals, which leave the target as it was.
    if (text.find("not a regular file") != std::string_view::npos) {
        return tr("同じ名前の、ファイルではないもの（装置など）があります。");
    }
    if (text.find("the file is read-only") != std::string_view::npos) {
        return tr("読み取り専用のファイルなので、上書きできません。");
    }
    // The detail carries text and no error number, so each code is turned into the system's own
    // wording and looked for. The first match wins, and these codes are tried before the phrases
    // below.
    for (const auto& [error, reason] : reasons) {
        if (text.find(std::strerror(error)) != std::string_view::npos) {
            return tr(reason);
        }
    }
    if (text.find("SoundFont") != std::string_view::npos) {
        return tr("音を作るためのSoundFontを読み込めません。");
    }
    // The duration fits 4 bytes per frame: 2^32 / (44100 * 4) is about 24,348 seconds, or 6 hours
    // 45 minutes.
    if (text.find("longer than a WAV file can hold") != std::string_view::npos) {
        return tr("WAVファイルに入る長さ（4GB、44.1kHzで約6時間45分）を超えています。");
    }
    // libsndfile reports a failed write without the system's reason.
    if (text.find("disk may be full") != std::string_view::npos) {
        return tr("ディスクの空きが足りない可能性があります。");
    }
    // With an empty result WithReason leaves out the reason line and the message still ends with
    // the detail.
    return {};
}

QString ExportMessages::WriteFailed(const QString& file, const std::string& detail) {
    return WithReason(tr("「%1」に書き出せませんでした。").arg(QDir::toNativeSeparators(file)),
                      detail);
}

QString ExportMessages::RenderFailed(const QString& file, const std::string& detail) {
    return WithReason(
        tr("WAVファイル「%1」を書き出せませんでした。").arg(QDir::toNativeSeparators(file)),
        detail);
}

QString ExportMessages::TooLong() {
    return tr("この曲は長すぎて書き出せません（24時間まで）。");
}

QString ExportMessages::NotesLeftOut(std::size_t count) {
    return tr("MIDIの音域（0〜127）の外にある音 %1 個は書き出しませんでした。")
        .arg(static_cast<qulonglong>(count));
}

} // namespace korrin
