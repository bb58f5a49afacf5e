#include "common/FileTypes1.h"

namespace korrin {

QString FileType::DialogFilter() const {
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*") + extension;
    }
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

const FileType* FileTypes1::ByName(const QString& name) const {
    return pMid.name.compare(name, Qt::CaseInsensitive) == 0 ? &pMid : nullptr;
}

QString FileTypes1::MidiOpenFilter() const {
    QStringList patterns;
    for (const QString& extension : pMid.extensions + QStringList{QStringLiteral(".midi")}) {
        patterns << QStringLiteral("*") + extension << QStringLiteral("*") + extension.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(pMid.name, patterns.join(QLatin1Char(' ')));
}

} // namespace korrin
