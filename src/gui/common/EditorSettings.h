#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace korrin {

// What the program remembers between runs, and nothing else: the recently used melody files,
// the folder each kind of file dialog last used, and where the editor window stood. Kept in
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

private:
    static QString Key(Folder folder);
    void SetRecentFiles(QStringList files);

    QSettings settings_;
};

} // namespace korrin
