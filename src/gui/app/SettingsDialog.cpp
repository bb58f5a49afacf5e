/*
 * Builds the settings window, turns its controls into a SoundChoice and hands that to SoundSetup,
 * which restarts the synthesizer on a worker thread. ApplyChoices stores the language, checks the
 * choice, stops playback and starts the restart; the outcome comes back later through
 * SoundSetup::Applied, which enables the controls again and ends in ApplyEnded. closeWhenApplied_
 * carries an OK press across that wait. Saving the sound hangs on the SoundSetup object, so it
 * does not need the dialog to be still there.
 */
#include "app/SettingsDialog.h"

#include "app/SoundSetup.h"
#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "editor/MusicWindow.h"
#include "sound/AudioDriverList.h"
#include "sound/SoundEngine.h"
#include "sound/SoundFontLocator.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace korrin {
namespace {

QStringList ToQt(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list << QString::fromStdString(item);
    }
    return list;
}

// The sample rate the latency is worked out for: the running synthesizer's.
double SampleRateOf(const SoundSetup& sound) {
    return sound.Options().sampleRate;
}

} // namespace

SettingsDialog::SettingsDialog(SoundSetup& sound, QWidget* parent)
    : QDialog(parent), sound_(sound), drivers_(ToQt(AudioDriverList::Available())) {
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(tr("設定"));
    // Wide enough for a SoundFont's whole path in the usual folders.
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateSoundGroup());
    layout->addWidget(CreateLanguageGroup());
    Buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK closes at once only when no restart is needed. A started restart reports through the
    // event loop, after this handler has returned, so the flag is set in time for ApplyEnded to
    // read it; a refusal leaves the dialog open for another choice.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        switch (ApplyChoices()) {
        case Applying::Done:
            accept();
            return;
        case Applying::Started:
            closeWhenApplied_ = true;
            return;
        case Applying::Refused:
            return;
        }
    });
    connect(Buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &SettingsDialog::ApplyChoices);
    ShowChoice(SoundChoice::Of(sound_.Options()));
    connect(&sound_, &SoundSetup::Loaded, this, &SettingsDialog::ShowInUse);
    // Whichever dialog started it: this one may have been opened meanwhile.
    connect(&sound_, &SoundSetup::Applied, this, [this] { ShowApplying(false); });
    ShowApplying(sound_.IsApplying());
    LanguagePM->setCurrentIndex(LanguagePM->findData(EditorSettings().Language()) >= 0
                                    ? LanguagePM->findData(EditorSettings().Language())
                                    : 0);
}

QWidget* SettingsDialog::CreateSoundGroup() {
    auto* group = new QGroupBox(tr("音"), this);
    auto* form = new QFormLayout(group);

    SoundFontEF = new QLineEdit(group);
    SoundFontEF->setPlaceholderText(tr("自動（見つかったものを使う）"));
    BrowsePB = new QPushButton(tr("選ぶ..."), group);
    connect(BrowsePB, &QPushButton::clicked, this, &SettingsDialog::Browse);
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(SoundFontEF, 1);
    fileRow->addWidget(BrowsePB);
    form->addRow(tr("SoundFont:"), fileRow);

    FoundLB = new QListWidget(group);
    auto* automatic = new QListWidgetItem(tr("自動（見つかったものを使う）"), FoundLB);
    // The empty path means automatic, so choosing this row clears the text field and its
    // placeholder shows.
    automatic->setData(Qt::UserRole, QString());
    for (const std::string& path : SoundFontLocator::FindAll()) {
        auto* item = new QListWidgetItem(QString::fromStdString(path), FoundLB);
        item->setData(Qt::UserRole, QString::fromStdString(path));
    }
    // Room for six rows plus the frame above and below: rows of 20 pixels and a frame of 1 give
    // 122. Row 0 exists even when no SoundFont was found, because the automatic entry comes first.
    FoundLB->setMaximumHeight(FoundLB->sizeHintForRow(0) * 6 + 2 * FoundLB->frameWidth());
    connect(FoundLB, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) {
            SoundFontEF->setText(item->data(Qt::UserRole).toString());
        }
    });
    form->addRow(tr("見つかったSoundFont:"), FoundLB);

    DriverPM = new QComboBox(group);
    form->addRow(tr("オーディオドライバー:"), DriverPM);

    PeriodPM = new QComboBox(group);
    LatencyST = new QLabel(group);
    connect(PeriodPM, &QComboBox::currentIndexChanged, this, &SettingsDialog::UpdateLatency);
    auto* periodRow = new QHBoxLayout();
    periodRow->addWidget(PeriodPM);
    periodRow->addWidget(LatencyST, 1);
    form->addRow(tr("バッファーサイズ:"), periodRow);

    InUseST = new QLabel(group);
    InUseST->setWordWrap(true);
    InUseST->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(InUseST);
    if (!qEnvironmentVariable("KORRINMUSIC_SOUNDFONT").isEmpty() ||
        !qEnvironmentVariable("KORRINMUSIC_AUDIO_DRIVER").isEmpty()) {
        auto* environment =
            new QLabel(tr("環境変数 KORRINMUSIC_SOUNDFONT / KORRINMUSIC_AUDIO_DRIVER が設定されて"
                          "いるため、次回起動時はそちらが優先されます。"),
                       group);
        environment->setWordWrap(true);
        form->addRow(environment);
    }
    return group;
}

QWidget* SettingsDialog::CreateLanguageGroup() {
    auto* group = new QGroupBox(tr("表示言語"), this);
    auto* row = new QHBoxLayout(group);
    LanguagePM = new QComboBox(group);
    LanguagePM->addItem(QStringLiteral("日本語"), QStringLiteral("ja"));
    LanguagePM->addItem(QStringLiteral("English"), QStringLiteral("en"));
    row->addWidget(LanguagePM);
    row->addWidget(new QLabel(tr("次回起動時に反映されます"), group), 1);
    return group;
}

// Automatic first, then the usual desktop drivers this FluidSynth has; a driver in use that is
// none of them (chosen by KORRINMUSIC_AUDIO_DRIVER, say) is listed too, so that it shows.
void SettingsDialog::FillDrivers(const QString& current) {
    DriverPM->clear();
    DriverPM->addItem(tr("自動"), QString());
    QStringList offered = SoundChoice::OfferedDrivers(drivers_);
    // Without this entry, opening the dialog and pressing OK would change a driver such as "file"
    // to automatic.
    if (!current.isEmpty() && !offered.contains(current)) {
        offered << current;
    }
    for (const QString& driver : offered) {
        DriverPM->addItem(SoundChoice::DriverLabel(driver), driver);
    }
    DriverPM->setCurrentIndex(std::max(0, DriverPM->findData(current)));
}

void SettingsDialog::FillPeriods(int current) {
    PeriodPM->clear();
    PeriodPM->addItem(tr("標準（%1 フレーム）").arg(SoundOptions::kDefaultPeriodSize), 0);
    // Each size is double the one before: a minimum of 64 and a maximum of 512 would offer 64,
    // 128, 256 and 512.
    for (int frames = SoundOptions::kMinPeriodSize; frames <= SoundOptions::kMaxPeriodSize;
         frames *= 2) {
        PeriodPM->addItem(tr("%1 フレーム").arg(frames), frames);
    }
    // A size in use that the doubling does not reach, such as 300 in that example, gets an entry
    // of its own, so that the search below finds a row for it.
    if (PeriodPM->findData(current) < 0) {
        PeriodPM->addItem(tr("%1 フレーム").arg(current), current);
    }
    PeriodPM->setCurrentIndex(PeriodPM->findData(current));
}

void SettingsDialog::ShowChoice(const SoundChoice& choice) {
    SoundFontEF->setText(choice.soundFont);
    FillDrivers(choice.driver);
    FillPeriods(choice.periodSize);
    UpdateLatency();
    ShowInUse();
}

void SettingsDialog::ShowInUse() {
    // The order of the tests matters: during a restart the old engine may already be gone, and
    // before the first load there is none, so both cases are ruled out before a missing engine is
    // reported as no sound.
    if (sound_.IsApplying()) {
        InUseST->setText(tr("適用中..."));
        return;
    }
    if (!sound_.IsLoaded()) {
        InUseST->setText(tr("音源を読み込んでいます..."));
        return;
    }
    const SoundEngine* engine = sound_.Engine();
    if (engine == nullptr || !engine->status().ok()) {
        InUseST->setText(tr("いまは音が出ません。"));
        return;
    }
    const SoundStatus status = engine->status();
    InUseST->setText(
        tr("使用中: %1（%2）")
            .arg(QString::fromStdString(status.soundFont),
                 SoundChoice::DriverLabel(QString::fromStdString(status.audioDriver))));
}

void SettingsDialog::UpdateLatency() {
    LatencyST->setText(tr("遅れ %1").arg(
        SoundChoice::LatencyText(PeriodPM->currentData().toInt(), SampleRateOf(sound_))));
}

void SettingsDialog::Browse() {
    // Starts in the folder of the path in the field, so "/music/gm/a.sf2" opens "/music/gm"; an
    // empty field starts in the usual system folder.
    const QString start = SoundFontEF->text().isEmpty()
                              ? QStringLiteral("/usr/share/sounds/sf2")
                              : QFileInfo(SoundFontEF->text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, tr("SoundFontを選ぶ"), start,
                                                      tr("SoundFont (*.sf2 *.sf3)"));
    if (!file.isEmpty()) {
        SoundFontEF->setText(file);
    }
}

// Reads the data behind each row, not its label, so automatic comes out as an empty driver and the
// default size as 0. Spaces around a typed path are dropped, otherwise " a.sf2" would name another
// file.
SoundChoice SettingsDialog::Chosen() const {
    return {SoundFontEF->text().trimmed(), DriverPM->currentData().toString(),
            PeriodPM->currentData().toInt()};
}

QString SettingsDialog::ChosenLanguage() const {
    return LanguagePM->currentData().toString();
}

SettingsDialog::Applying SettingsDialog::ApplyChoices() {
    EditorSettings settings;
    // The language is stored first, so it is kept even when the sound is refused below.
    settings.SetLanguage(ChosenLanguage());
    const SoundChoice choice = Chosen();
    // The same sound again is restarted only when it does not sound (a device may be back).
    if (choice == SoundChoice::Of(sound_.Options()) && sound_.Problem().isEmpty()) {
        return Applying::Done;
    }
    // Checked before playback stops: a choice that is plainly wrong does not interrupt the music.
    if (const QString problem = choice.Problem(drivers_); !problem.isEmpty()) {
        Warn(problem + tr("\n前の設定のまま続けます。"));
        return Applying::Refused;
    }
    StopPlayback();
    // Playback may start again while the new sound loads: it ends before the old sound goes.
    if (const auto refused = sound_.ApplyInBackground(choice.ApplyTo(sound_.Options()),
                                                      &SettingsDialog::StopPlayback)) {
        // A value here means that no restart was begun, as when one is already running; no Applied
        // would answer this call, so nothing is connected.
        Warn(choice.FailureText(refused->status));
        return Applying::Refused;
    }
    ShowApplying(true);
    // Connected to the sound, not to this dialog, so that the choice is saved even when the
    // dialog is closed (and deleted) before the restart ends.
    connect(
        &sound_, &SoundSetup::Applied, &sound_,
        [dialog = QPointer<SettingsDialog>(this), choice](const SoundSetup::Change& change) {
            // Saved only after the new sound has worked, so a failed choice is not what the next
            // start reads.
            if (change.applied) {
                EditorSettings saved;
                choice.Save(saved);
            }
            const QString failure = change.applied ? QString() : choice.FailureText(change.status);
            // The guarded pointer turns null when the dialog is deleted; a failure is then shown
            // over the editor window instead, and a success needs no message.
            if (dialog != nullptr) {
                dialog->ApplyEnded(failure);
            } else if (!failure.isEmpty()) {
                MessageBoxes::Current().Warn(MusicWindow::Existing(), tr("設定"), failure);
            }
        },
        Qt::SingleShotConnection);
    return Applying::Started;
}

// A failure also takes back the wish to close, so that the user can correct the choice. On success
// the exchange clears the flag as it is read, and the dialog closes only if OK had been pressed.
void SettingsDialog::ApplyEnded(const QString& failure) {
    if (!failure.isEmpty()) {
        closeWhenApplied_ = false;
        Warn(failure);
        return;
    }
    if (std::exchange(closeWhenApplied_, false)) {
        accept();
    }
}

// While the synthesizer restarts, the sound's controls and the buttons that would apply them
// again wait; Cancel still closes the dialog, and the restart ends all the same.
void SettingsDialog::ShowApplying(bool applying) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             SoundFontEF, BrowsePB, FoundLB, DriverPM, PeriodPM,
             Buttons->button(QDialogButtonBox::Ok), Buttons->button(QDialogButtonBox::Apply)}) {
        control->setEnabled(!applying);
    }
    if (applying) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
    ShowInUse();
}

// Accepting and rejecting both end here. Cancel during a restart drops the pending close,
// otherwise the end of the restart would accept a dialog that was already rejected.
void SettingsDialog::done(int result) {
    if (result == QDialog::Rejected) {
        closeWhenApplied_ = false;
    }
    QDialog::done(result);
}

// Returned by reference so that the program can assign its function; until then it is empty, and
// StopPlayback tests for that because calling an empty std::function throws.
std::function<void()>& SettingsDialog::OtherPlayersStop() {
    static std::function<void()> stop;
    return stop;
}

// The synthesizer is about to be replaced: the playback threads, which call it, end first.
void SettingsDialog::StopPlayback() {
    // No member of the dialog is used here: SoundSetup may call this after the dialog is deleted.
    MusicWindow* editor = MusicWindow::Existing();
    // Playback that still waits for the parser counts too: it could otherwise start later, on a
    // sound that is being replaced.
    if (editor != nullptr && (editor->kestoNotePlayer.isPlaying() || editor->playWaitsForParse())) {
        editor->PushButton1_Action();
    }
    if (const auto& stop = OtherPlayersStop()) {
        stop();
    }
}

void SettingsDialog::Warn(const QString& text) {
    MessageBoxes::Current().Warn(this, tr("設定"), text);
}

} // namespace korrin
