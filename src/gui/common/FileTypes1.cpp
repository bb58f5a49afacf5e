/*
 * Builds the name filters for the file dialogs and decides whether a file is to be treated as
 * MIDI. The filters are plain text in Qt's form, a name followed by patterns in parentheses.
 */
#include "common/FileTypes1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace korrin {

QString FileType::DialogFilter() const {
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*") + extension;
    }
    // Both strings go in through one arg call, so a "%2" inside the name would not be taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

const FileType* FileTypes1::ByName(const QString& name) const {
    return pMid.name.compare(name, Qt::CaseInsensitive) == 0 ? &pMid : nullptr;
}

QString FileTypes1::MidiOpenFilter() const {
    QStringList patterns;
    for (const QString& extension : pMid.extensions + QStringList{QStringLiteral(".midi")}) {
        // The two extensions give "*.mid *.MID *.midi *.MIDI"; mixed case such as ".Mid" is not
        // covered.
        patterns << QStringLiteral("*") + extension << QStringLiteral("*") + extension.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(pMid.name, patterns.join(QLatin1Char(' ')));
}

QStringList FileTypes1::MelodyOpenFilters() {
    return {QCoreApplication::translate("FileTypes1", "メロディーとテキスト (*.kmus *.txt *.mml)"),
            QCoreApplication::translate("FileTypes1", "すべてのファイル (*)")};
}

QStringList FileTypes1::MelodySaveFilters() {
    return {QCoreApplication::translate("FileTypes1", "メロディーファイル (*.kmus)"),
            QCoreApplication::translate("FileTypes1", "すべてのファイル (*)")};
}

bool FileTypes1::IsMidiFile(const QString& file) {
    QFile in(file);
    // Only a regular file is read: a FIFO would wait for a writer.
    if (QFileInfo(file).isFile() && in.open(QIODevice::ReadOnly) &&
        in.read(4) == QByteArrayLiteral("MThd")) {
        return true;
    }
    // The suffix decides only when the first bytes did not: a missing or unreadable "Song.KAR"
    // still counts as MIDI, and a readable file with the header counts under any name.
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QStringLiteral("mid") || suffix == QStringLiteral("midi") ||
           suffix == QStringLiteral("smf") || suffix == QStringLiteral("kar");
}

} // namespace korrin
