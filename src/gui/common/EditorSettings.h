#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace korrin {

// What the program remembers between runs, and nothing else: the recently used melody files,
// the folder each kind of file dialog last used, where the editor window stood, and the
// choices of the settings dialog (sound and interface language). Kept in
// QSettings under the application's name, so tests redirect it with QStandardPaths' test mode
// or their own XDG_CONFIG_HOME.
class EditorSettings {
public:
    static constexpr int kMaxRecentFiles = 10;
    enum class Folder { Open, Save, Import, Export };

    EditorSettings();

    // The most recent first, at most kMaxRecentFiles, no file twice.
    QStringList RecentFiles() const;
    // Puts `file` (made absolute) first.
    void AddRecentFile(const QString& file);
    void RemoveRecentFile(const QString& file);

    // The folder the last dialog of this kind used; "" when none was used yet.
    QString LastFolder(Folder folder) const;
    // Remembers the folder that holds `file`.
    void RememberFolderOf(Folder folder, const QString& file);

    std::optional<QPoint> WindowPosition() const;
    void SetWindowPosition(QPoint position);

    // The sound chosen in the settings dialog: a SoundFont file ("" searches for one), a
    // FluidSynth audio driver ("" tries the usual ones) and the frames per audio period
    // (0: the sound engine's default). Read as stored; SoundChoice judges them.
    QString SoundFont() const;
    QString AudioDriver() const;
    int PeriodSize() const;
    void SetSound(const QString& soundFont, const QString& driver, int periodSize);

    // The interface language for the next start: "ja" (the default) or "en".
    QString Language() const;
    void SetLanguage(const QString& language);

private:
    static QString Key(Folder folder);
    void SetRecentFiles(QStringList files);

    QSettings settings_;
};

} // namespace korrin
