#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

namespace korrin {

class EditCommands;

// The application's menu bar: File (new, open, save, save as, the recently used files, export
// as MIDI or WAV, the piano roll as a picture, Quit), Edit (the standard text commands, the About
// item, and moving the music string a semitone or an octave up or down), View (the piano roll),
// Keys (the computer's keyboard as piano) and Help (the user guide, the list of keyboard
// shortcuts, About). Undo
// and Redo are enabled only when the field they act on has something to undo or redo. Every item
// carries its design name as object name, so it can be looked up by name.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar1(QWidget* parent = nullptr);

    QMenu* FileMenu() const;
    QMenu* EditMenu() const;
    QAction* AppleAboutKorrinMusic() const;
    // The item called `name` ("EditCut", "FileQuit", ...), or nullptr.
    QAction* Item(const QString& name) const;
    // The recently used files submenu, filled from the settings each time it opens.
    QMenu* RecentMenu() const;
    void FillRecentMenu();

signals:
    // Raised whenever the menus are about to be shown, before any item is chosen.
    void EnableMenuItems();
    // Quit closed every window and ends the event loop next.
    void Quitting();
    // An entry of the recently used files was chosen.
    void RecentFileChosen(const QString& file);

private:
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut);
    QAction* AddSeparator(QMenu* menu, const char* name);
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildViewMenu();
    void BuildKeysMenu();
    void BuildHelpMenu();
    void UpdateUndoItems();
    void Quit();

    EditCommands* editCommands_;
};

} // namespace korrin
