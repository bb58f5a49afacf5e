#pragma once

#include "editor/RecoveryCopy.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korrin {

class MusicWindow;

// The editor's melody as a file: New, Open, Save and Save As, the recently used files, the
// window title with the file's name and the unsaved-changes mark, the question before unsaved
// changes would be lost, and the recovery copy of those changes.
//
// A melody file (.kmus) brings its music string, tempo and instrument; any other file is a
// plain text file whose whole content becomes the music string, the tempo and instrument
// staying as they are. A text file is saved as plain text again (the music string alone), as
// is a melody saved under a .txt or .mml name; every other name gets a melody file.
class EditorFiles : public QObject {
    Q_OBJECT
public:
    enum class Dialog { Open, SaveAs };
    // Asks for a file, starting at `proposed` (a folder, or a file name to save under); an
    // empty result means the user changed their mind. Tests replace it to answer without a
    // dialog.
    using PathChooser =
        std::function<QString(QWidget* parent, Dialog dialog, const QString& proposed)>;
    static PathChooser& Chooser();
    static QString FileDialog(QWidget* parent, Dialog dialog, const QString& proposed);

    // Follows the window's field, tempo and instrument through its FieldHistory.
    explicit EditorFiles(MusicWindow& window);
    ~EditorFiles() override;

    // The melody's file; "" for a new melody.
    const QString& file() const { return file_; }
    // Changed since it was opened, saved or made new; a restored copy until it is saved.
    bool modified() const;
    // "Musicコマンドエディタ", then " - NAME" with a file and " *" with unsaved changes.
    QString Title() const;

    // The File menu's commands. Save and SaveAs return true once the melody is on disk.
    void New();
    void Open();
    bool Save();
    bool SaveAs();
    // A recently used file; one that is gone leaves the list, with a message.
    void OpenRecent(const QString& file);
    // Opens `file` once unsaved changes are dealt with (the command line, a drop).
    void OpenAsking(const QString& file);
    // Opens `file` at once; false (with a message) when it cannot be read.
    bool Load(const QString& file);
    bool SaveTo(const QString& file);

    // Asks 保存 / 保存しない / キャンセル when there are unsaved changes. True when the caller may
    // go on and replace or drop the melody: nothing to save, saved, or discarded.
    bool MayDiscardChanges();
    // The window closes for good: the recovery copy goes, the window's position is kept.
    void Closed();
    // Play was pressed: the changes are worth a copy now.
    void Played();
    // At start: offers the copies editors left behind; a restored one becomes the melody, with
    // unsaved changes, under the name of the file it came from.
    void OfferRecovery();

    RecoveryCopy& Recovery() { return *recovery_; }

private:
    void SetMelody(const QString& text, std::optional<int> tempo, std::optional<int> instrument);
    void Opened(const QString& file, bool restored);
    void StateChanged();
    std::string MelodyText() const;
    RecoveryCopy::Snapshot Snapshot() const;
    void Tell(const QString& title, const QString& text);
    bool SavesAsText(const QString& file) const;

    MusicWindow& window_;
    QString file_;
    bool restored_ = false;
    // The file is plain text, not a melody file: saving it keeps it so.
    bool openedAsText_ = false;
    RecoveryCopy* recovery_;
};

} // namespace korrin
