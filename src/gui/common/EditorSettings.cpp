/*
 * Reads and writes the remembered state through a single QSettings member. Reading is forgiving: a
 * missing or odd value becomes an empty string, an unset position, 0 or the default language. A
 * change to the recent files reads the cleaned list, alters it and hands it to SetRecentFiles,
 * which trims and stores it. QSettings objects of the same name share their data within the
 * process, so callers may make an EditorSettings for a single call.
 */
#include "common/EditorSettings.h"

#include <QFileInfo>

namespace korrin {
namespace {

const QString kRecentFiles = QStringLiteral("RecentFiles");
const QString kWindowPosition = QStringLiteral("Editor/Position");
const QString kSoundFont = QStringLiteral("sound/soundFont");
const QString kAudioDriver = QStringLiteral("sound/driver");
const QString kPeriodSize = QStringLiteral("sound/periodSize");
const QString kLanguage = QStringLiteral("ui/language");

QString Absolute(const QString& file) {
    return QFileInfo(file).absoluteFilePath();
}

} // namespace

EditorSettings::EditorSettings() = default;

QStringList EditorSettings::RecentFiles() const {
    QStringList files;
    for (const QString& file : settings_.value(kRecentFiles).toStringList()) {
        // A hand-edited list may repeat files or run long; it is read as the program writes it.
        if (!file.isEmpty() && !files.contains(file) && files.size() < kMaxRecentFiles) {
            files << file;
        }
    }
    return files;
}

void EditorSettings::SetRecentFiles(QStringList files) {
    while (files.size() > kMaxRecentFiles) {
        files.removeLast();
    }
    settings_.setValue(kRecentFiles, files);
}

void EditorSettings::AddRecentFile(const QString& file) {
    const QString absolute = Absolute(file);
    QStringList files = RecentFiles();
    // Taking the file out first moves a known one to the front: adding c to a, b, c gives c, a, b.
    // With ten others already listed, the new one makes eleven and SetRecentFiles drops the
    // oldest.
    files.removeAll(absolute);
    files.prepend(absolute);
    SetRecentFiles(files);
}

void EditorSettings::RemoveRecentFile(const QString& file) {
    QStringList files = RecentFiles();
    // The entry may be spelled as the caller has it or in the absolute form AddRecentFile stores,
    // so both are removed.
    files.removeAll(file);
    files.removeAll(Absolute(file));
    SetRecentFiles(files);
}

QString EditorSettings::Key(Folder folder) {
    switch (folder) {
    case Folder::Open:
        return QStringLiteral("Folders/Open");
    case Folder::Save:
        return QStringLiteral("Folders/Save");
    case Folder::Import:
        return QStringLiteral("Folders/Import");
    case Folder::Export:
        return QStringLiteral("Folders/Export");
    }
    return QStringLiteral("Folders/Other");
}

QString EditorSettings::LastFolder(Folder folder) const {
    return settings_.value(Key(folder)).toString();
}

void EditorSettings::RememberFolderOf(Folder folder, const QString& file) {
    if (!file.isEmpty()) {
        settings_.setValue(Key(folder), QFileInfo(file).absolutePath());
    }
}

std::optional<QPoint> EditorSettings::WindowPosition() const {
    const QVariant value = settings_.value(kWindowPosition);
    // A position that was never stored gives an invalid value and so nullopt, which the caller can
    // tell from a stored (0, 0).
    if (!value.canConvert<QPoint>() || !value.isValid()) {
        return std::nullopt;
    }
    return value.toPoint();
}

void EditorSettings::SetWindowPosition(QPoint position) {
    settings_.setValue(kWindowPosition, position);
}

QString EditorSettings::SoundFont() const {
    return settings_.value(kSoundFont).toString();
}

QString EditorSettings::AudioDriver() const {
    return settings_.value(kAudioDriver).toString();
}

int EditorSettings::PeriodSize() const {
    bool ok = false;
    const int frames = settings_.value(kPeriodSize).toInt(&ok);
    // A missing or non-numeric value gives 0; any other integer, even a negative one, is passed on
    // as stored.
    return ok ? frames : 0;
}

void EditorSettings::SetSound(const QString& soundFont, const QString& driver, int periodSize) {
    settings_.setValue(kSoundFont, soundFont);
    settings_.setValue(kAudioDriver, driver);
    settings_.setValue(kPeriodSize, periodSize);
}

QString EditorSettings::Language() const {
    const QString language = settings_.value(kLanguage).toString();
    // Only the exact text "en" selects English; a missing or unknown value reads as "ja".
    return language == QLatin1String("en") ? language : QStringLiteral("ja");
}

void EditorSettings::SetLanguage(const QString& language) {
    settings_.setValue(kLanguage, language);
}

} // namespace korrin
