#pragma once

#include "app/SoundChoice.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korrin {

class SoundSetup;

// The settings dialog of the Edit menu: the SoundFont, the audio driver and the audio buffer,
// applied by restarting the synthesizer in the background (a failure keeps the previous sound),
// and the interface language, which takes effect at the next start. What was applied is
// remembered in EditorSettings, even when the dialog was closed before the restart ended.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(SoundSetup& sound, QWidget* parent = nullptr);

    // The choice the controls show.
    SoundChoice Chosen() const;
    QString ChosenLanguage() const;
    // Stops what other windows play on the program's sound (the import dialog's plays), which
    // the program installs: run, with the editor's playback stopped, before a sound is let go.
    static std::function<void()>& OtherPlayersStop();
    // Applies the controls (Apply, and OK before closing).
    enum class Applying {
        Done,    // nothing more to do: the sound needs no restart
        Refused, // the sound could not be changed; the user has been told why
        Started, // the synthesizer restarts in the background; SoundSetup::Applied ends it
    };
    Applying ApplyChoices();

    QLineEdit* SoundFontEF;
    QPushButton* BrowsePB;
    QListWidget* FoundLB;
    QComboBox* DriverPM;
    QComboBox* PeriodPM;
    QLabel* LatencyST;
    QLabel* InUseST;
    QComboBox* LanguagePM;
    QDialogButtonBox* Buttons;

protected:
    void done(int result) override;

private:
    QWidget* CreateSoundGroup();
    QWidget* CreateLanguageGroup();
    void FillDrivers(const QString& current);
    void FillPeriods(int current);
    void ShowChoice(const SoundChoice& choice);
    void ShowInUse();
    void ShowApplying(bool applying);
    void ApplyEnded(const QString& failure);
    void UpdateLatency();
    void Browse();
    static void StopPlayback();
    void Warn(const QString& text);

    SoundSetup& sound_;
    QStringList drivers_;           // every driver this FluidSynth has
    bool closeWhenApplied_ = false; // OK was pressed: the dialog closes once the sound works
};

} // namespace korrin
