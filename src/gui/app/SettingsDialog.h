#pragma once

#include "app/SoundChoice.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korrin {

class SoundSetup;

// The settings dialog of the Edit menu: the SoundFont, the audio driver and the audio buffer,
// applied at once by restarting the synthesizer (a failure keeps the previous sound), and the
// interface language, which takes effect at the next start. What was applied is remembered
// in EditorSettings.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(SoundSetup& sound, QWidget* parent = nullptr);

    // The choice the controls show.
    SoundChoice Chosen() const;
    QString ChosenLanguage() const;
    // Applies the controls (Apply, and OK before closing). Returns false when the sound could
    // not be changed; the user has then been told why.
    bool ApplyChoices();

    QLineEdit* SoundFontEF;
    QPushButton* BrowsePB;
    QListWidget* FoundLB;
    QComboBox* DriverPM;
    QComboBox* PeriodPM;
    QLabel* LatencyST;
    QLabel* InUseST;
    QComboBox* LanguagePM;
    QDialogButtonBox* Buttons;

private:
    QWidget* CreateSoundGroup();
    QWidget* CreateLanguageGroup();
    void FillDrivers(const QString& current);
    void FillPeriods(int current);
    void ShowChoice(const SoundChoice& choice);
    void ShowInUse();
    void UpdateLatency();
    void Browse();
    void StopPlayback();
    void Warn(const QString& text);

    SoundSetup& sound_;
    QStringList drivers_; // every driver this FluidSynth has
};

} // namespace korrin
