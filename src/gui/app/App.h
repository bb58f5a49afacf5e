#pragma once

#include "app/MenuBar1.h"
#include "app/SoundSetup.h"
#include "common/FileTypes1.h"

#include <QApplication>
#include <QPointer>
#include <memory>
#include <string>

namespace korrin {

class HelpWindow;
class MusicWindow;
class SettingsDialog;

// The application: builds the globals, the MIDI file type and the menu bar, and at the start
// of the event loop shows the welcome window and then the editor.
class App : public QApplication {
    Q_OBJECT
public:
    // Without `soundLoader`, the synthesizer starts with the sound chosen in the settings.
    App(int& argc, char** argv, SoundSetup::Loader soundLoader = {});
    ~App() override;

    static App* Instance();

    const FileTypes1& FileTypes() const { return fileTypes_; }
    MenuBar1* MenuBar() const { return menuBar_.data(); }
    SoundSetup& Sound() const { return *sound_; }

    // The first event of the loop: welcome window, then the editor.
    void Event_Open();
    void EnableMenuItems();
    // Returns true: the menu command is handled here.
    bool AppleAboutKorrinMusic_Action();
    // Help menu: the user guide, and the list of every keyboard shortcut.
    void ShowGuide();
    void ShowShortcuts();
    // The window both show in; created on first use.
    HelpWindow& Help();
    // Edit > Settings: opens the settings dialog, or brings the open one to the front.
    void EditPreferences_Action();

    // The SoundFont playback uses now, so that WAV export sounds the same; "" when none is
    // chosen and none loaded yet.
    std::string SoundFontInUse() const;

private:
    void ShowSoundProblem();
    void ImportFileFromCommandLine(MusicWindow* editor);
    static void PlaceEditor(MusicWindow& editor);
    void TieComputerKeysItem(MusicWindow& editor);
    void ScheduleScreenshot(QWidget* editor);

    FileTypes1 fileTypes_;
    QPointer<MenuBar1> menuBar_;
    std::unique_ptr<SoundSetup> sound_;
    std::unique_ptr<HelpWindow> helpWindow_;
    bool soundProblemShown_ = false;
    QPointer<SettingsDialog> settingsDialog_;
};

} // namespace korrin
