// The settings dialog on the real synthesizer: FluidSynth's "file" driver stands in for a
// sound card, TimGM6mb (timgm6mb-soundfont) and a copy of it are the SoundFonts to switch
// between, and the PulseAudio driver pointed at a server that does not exist is one that fails.
// Every start of the synthesizer first passes a gate, so that a test can hold it in the middle.
#include "app/SettingsDialog.h"

#include "AnsweringMessageBoxes.h"
#include "WorkerGate.h"
#include "app/SoundChoice.h"
#include "app/SoundSetup.h"
#include "common/EditorSettings.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "sound/AudioDriverList.h"
#include "sound/SoundEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

using korrin::SettingsDialog;
using korrin::SoundChoice;
using korrin::SoundOptions;

namespace {

// The SoundFont the tests switch to. init() skips the test when it is not installed, and copies it
// to make the one the sound starts with, so the two sound alike and only their paths tell which is
// in use.
const QString kSoundFont = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");

// Goes through the button itself, so the dialog's own connections run. QAbstractButton::click()
// does nothing on a disabled button, so a click while the controls are locked would pass
// unnoticed.
void Click(SettingsDialog& dialog, QDialogButtonBox::StandardButton button) {
    dialog.Buttons->button(button)->click();
}

// The sound's controls and the buttons that apply them.
QList<QWidget*> ApplyingControls(SettingsDialog& dialog) {
    // Cancel is left out on purpose: it must stay enabled while a sound is being applied, which
    // apply_leavesTheGuiFreeUntilTheSoundWorks() checks on its own.
    return {dialog.SoundFontEF,
            dialog.BrowsePB,
            dialog.FoundLB,
            dialog.DriverPM,
            dialog.PeriodPM,
            dialog.Buttons->button(QDialogButtonBox::Ok),
            dialog.Buttons->button(QDialogButtonBox::Apply)};
}

// Returns whether the box has an entry with this data. findData() gives -1 for a missing one and
// setCurrentIndex(-1) then clears the selection, so after false the box holds no choice and the
// caller has to skip or fail.
bool Select(QComboBox* box, const QVariant& data) {
    const int index = box->findData(data);
    box->setCurrentIndex(index);
    return index >= 0;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of its
// data, so a row begins with its own folder, empty settings and a synthesizer playing the copied
// SoundFont. No test depends on what another left behind.
class SettingsDialogTest : public QObject {
    Q_OBJECT

private:
    // Takes the place of the program's message boxes from initTestCase() to cleanupTestCase(). The
    // tests read the warnings it collected, and init() empties it so that their counts start at
    // zero.
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("保存しない")};
    // Declared before sound_, whose starter passes it on the worker thread, so it is destroyed
    // after sound_.
    korrin::test::WorkerGate gate_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<korrin::SoundSetup> sound_;
    QString first_; // the SoundFont the sound starts with: a copy of TimGM6mb

    // Options for a start that needs no sound card. The WAV file goes into the test's own folder
    // and vanishes with it, so dir_ must be set before this is called.
    SoundOptions FileDriver(const QString& soundFont) const {
        SoundOptions options;
        options.soundFont = soundFont.toStdString();
        options.audioDriver = "file";
        options.driverFile = dir_->filePath(QStringLiteral("out.wav")).toStdString();
        return options;
    }
    // Asks the running engine, not the options last requested, so a failed switch cannot look like
    // a successful one. There must be an engine.
    QString InUseSoundFont() const {
        return QString::fromStdString(sound_->Engine()->status().soundFont);
    }
    // Clicks the button, and waits for the restart it began, if any, to end.
    bool ClickAndWait(SettingsDialog& dialog, QDialogButtonBox::StandardButton button) {
        // The spy has to exist before the click, or an Applied sent early would be missed.
        QSignalSpy applied(sound_.get(), &korrin::SoundSetup::Applied);
        Click(dialog, button);
        // A choice that is refused or unchanged starts nothing, so there is no signal to wait for
        // and the answer is true at once. Otherwise wait() runs the event loop, which the worker's
        // result needs to arrive, and false means that ten seconds passed without it.
        return !sound_->IsApplying() || applied.wait(10000);
    }
    // The SoundFont to try and whether the PulseAudio driver is chosen with it, which fails.
    static void WorksOrFails() {
        QTest::addColumn<bool>("works");
        QTest::newRow("works") << true;
        QTest::newRow("fails") << false;
    }
    // With works true the driver stays "file" and the result is true. With works false the
    // PulseAudio driver is selected as well, and false comes back only when FluidSynth was built
    // without it, in which case the callers skip.
    bool Choose(SettingsDialog& dialog, bool works) {
        dialog.SoundFontEF->setText(kSoundFont);
        return works || Select(dialog.DriverPM, QStringLiteral("pulseaudio"));
    }

private slots:
    void initTestCase() {
        // Points Qt's standard folders at separate test ones, so a run keeps out of the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        korrin::MessageBoxes::Install(&boxes_);
        // A set variable takes precedence over the saved choice in SoundChoice::StartOptions(), so
        // one inherited from the shell would upset choices_outliveTheDialogAndTheRun().
        qunsetenv("KORRINMUSIC_SOUNDFONT");
        qunsetenv("KORRINMUSIC_AUDIO_DRIVER");
        // No PulseAudio server answers there, so the pulseaudio driver fails at once.
        qputenv("PULSE_SERVER", "unix:/nonexistent/korrinmusic-test");
    }
    // boxes_ dies with this object, so the pointer to it must not stay installed.
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }

    void init() {
        if (!QFile::exists(kSoundFont)) {
            QSKIP("timgm6mb-soundfont is not installed");
        }
        dir_ = std::make_unique<QTemporaryDir>();
        // A copy under another path lets a test tell the old SoundFont from the new one while both
        // are sure to load.
        first_ = dir_->filePath(QStringLiteral("first.sf2"));
        QVERIFY(QFile::copy(kSoundFont, first_));
        // Several tests check that a key is absent after a failure, which only means something
        // when no earlier test's choice is still stored.
        QSettings().clear();
        boxes_.Clear();
        // Must come before the Apply() below: that one starts the synthesizer on this very thread,
        // and a gate left held would block it for good.
        gate_.Open();
        // The real start, with the gate in front. In the background this runs on the worker
        // thread, so a held gate stops the worker and leaves the GUI thread free.
        sound_ = std::make_unique<korrin::SoundSetup>([this](const SoundOptions& options) {
            gate_.Pass();
            return korrin::SoundSetup::StartEngine(options);
        });
        const korrin::SoundSetup::Change start = sound_->Apply(FileDriver(first_));
        QVERIFY2(start.applied, start.status.detail.c_str());
        QCOMPARE(InUseSoundFont(), first_);
    }
    void cleanup() {
        // First of all, as a test that failed midway may have left the worker waiting at the gate.
        // Destroying sound_ waits for that worker and would never return.
        gate_.Open();
        // The hook is shared by all dialogs and may still hold a lambda that refers to local
        // variables of the finished test.
        SettingsDialog::OtherPlayersStop() = nullptr;
        delete korrin::MusicWindow::Existing(); // joins its playback before the sound goes
        sound_.reset();
        // After the sound, because the file driver writes its WAV file in this folder as long as
        // the engine lives.
        dir_.reset();
    }

    void dialog_showsTheSoundInUseAndTheChoices() {
        SettingsDialog dialog(*sound_);
        QCOMPARE(dialog.SoundFontEF->text(), first_);
        QVERIFY2(dialog.InUseST->text().contains(first_), qPrintable(dialog.InUseST->text()));
        // The first entry stands for the automatic choice and carries an empty path as its data.
        QCOMPARE(dialog.FoundLB->item(0)->data(Qt::UserRole).toString(), QString());
        QVERIFY(!dialog.FoundLB->findItems(kSoundFont, Qt::MatchExactly).isEmpty());
        // Automatic, the desktop drivers FluidSynth has, and the one in use.
        QCOMPARE(dialog.DriverPM->itemData(0).toString(), QString());
        // "file" is not among the drivers offered to a desktop user; it is listed here because it
        // is the one in use.
        QCOMPARE(dialog.DriverPM->currentData().toString(), QStringLiteral("file"));
        for (int i = 1; i < dialog.DriverPM->count(); ++i) {
            QVERIFY(korrin::AudioDriverList::Has(
                dialog.DriverPM->itemData(i).toString().toStdString()));
        }
        // The delay counts two buffers: 2 * 512 frames / 44100 Hz = 23.2 ms.
        QVERIFY(Select(dialog.PeriodPM, 512));
        QCOMPARE(dialog.LatencyST->text(), QStringLiteral("遅れ 約 23.2 ms"));
        QCOMPARE(dialog.LanguagePM->currentData().toString(), QStringLiteral("ja"));
        QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
        // The note about the language is looked for by its text among all the labels, so it may
        // sit anywhere in the dialog.
        bool toldWhen = false;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            toldWhen = toldWhen || label->text() == QStringLiteral("次回起動時に反映されます");
        }
        QVERIFY(toldWhen);
    }

    // Each is refused, or needs no restart: the running synthesizer is never touched.
    void unusableSoundFont_keepsTheRunningOne_data() {
        QTest::addColumn<QString>("name"); // in the test's folder; "" for the one in use
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        // An empty message means that no warning is expected: choosing what already plays is not
        // an error, but it must not restart anything either.
        QTest::newRow("unchanged") << "" << QByteArray() << "";
        QTest::newRow("missing") << "gone.sf2" << QByteArray() << "が見つかりません";
        // The name ends in .sf2 and the file exists, so only its contents can give it away.
        QTest::newRow("not a SoundFont") << "notes.sf2" << QByteArray("hello")
                                         << "はSoundFontファイル（.sf2/.sf3）ではありません";
    }
    void unusableSoundFont_keepsTheRunningOne() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        const QString path = name.isEmpty() ? first_ : dir_->filePath(name);
        // Only the row with contents gets a file. For "missing" the path is left without one, and
        // for "unchanged" first_ must not be overwritten.
        if (!contents.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, which writes the buffered bytes out before
            // the dialog reads them.
            file.write(contents);
        }
        // Kept to compare addresses: the same engine object afterwards shows that it was never
        // stopped and started again.
        const korrin::SoundEngine* running = sound_->Engine();
        SettingsDialog dialog(*sound_);
        dialog.SoundFontEF->setText(path);
        Click(dialog, QDialogButtonBox::Apply);
        // Checked without waiting, since the refusal comes within the click and no worker is
        // started.
        QVERIFY(!sound_->IsApplying());
        QCOMPARE(sound_->Engine(), running);
        QCOMPARE(InUseSoundFont(), first_);
        QVERIFY(sound_->Engine()->status().ok());
        if (message.isEmpty()) {
            QCOMPARE(boxes_.warnings, QStringList());
            return;
        }
        QCOMPARE(boxes_.warnings.size(), 1);
        // The message quotes the path and goes on right after the closing bracket, so for
        // "missing" this looks for "…/gone.sf2」が見つかりません".
        QVERIFY2(boxes_.warnings.front().contains(path + QStringLiteral("」") + message),
                 qPrintable(boxes_.warnings.front()));
        QVERIFY(boxes_.warnings.front().contains(QStringLiteral("前の設定のまま続けます")));
        // A refused choice must not be saved, or the next run would start with it.
        QVERIFY(!QSettings().contains(QStringLiteral("sound/soundFont")));
    }

    void validSoundFont_restartsTheSynthesizer() {
        const korrin::SoundEngine* running = sound_->Engine();
        SettingsDialog dialog(*sound_);
        // Chosen from the list of those found.
        QList<QListWidgetItem*> found = dialog.FoundLB->findItems(kSoundFont, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // Making an item current is enough to put its path into the text field; no click or double
        // click is needed.
        dialog.FoundLB->setCurrentItem(found.front());
        QCOMPARE(dialog.SoundFontEF->text(), kSoundFont);
        QVERIFY(ClickAndWait(dialog, QDialogButtonBox::Apply));
        QCOMPARE(boxes_.warnings, QStringList());
        // The old engine may be destroyed by now, so the pointer is compared and never followed.
        QVERIFY(sound_->Engine() != running);
        QCOMPARE(InUseSoundFont(), kSoundFont);
        QVERIFY(sound_->Engine()->status().ok());
        // Only the SoundFont was changed, so the driver has to come through the restart as it was.
        QCOMPARE(sound_->Engine()->status().audioDriver, std::string("file"));
        QVERIFY2(dialog.InUseST->text().contains(kSoundFont), qPrintable(dialog.InUseST->text()));
        // The choice is stored once the new sound works, not when the button is pressed.
        QCOMPARE(QSettings().value(QStringLiteral("sound/soundFont")).toString(), kSoundFont);
    }

    void failingDriver_keepsThePreviousSound() {
        SettingsDialog dialog(*sound_);
        if (!Select(dialog.DriverPM, QStringLiteral("pulseaudio"))) {
            QSKIP("this FluidSynth has no PulseAudio driver");
        }
        // A good SoundFont goes with the bad driver, so the checks below show that the choice is
        // undone as a whole and that its working half is not kept.
        dialog.SoundFontEF->setText(kSoundFont);
        QVERIFY(ClickAndWait(dialog, QDialogButtonBox::Apply));
        QCOMPARE(boxes_.warnings.size(), 1);
        const QString warning = boxes_.warnings.front();
        QVERIFY2(warning.contains(QStringLiteral("「PulseAudio」で音を出せませんでした")),
                 qPrintable(warning));
        QVERIFY(warning.contains(QStringLiteral("前の設定のまま続けます")));
        // The engine is asked for anew and not compared with the earlier one: after a driver
        // failure the old sound may have been let go for a second try and then started again as
        // another object.
        const korrin::SoundStatus status = sound_->Engine()->status();
        QVERIFY2(status.ok(), status.detail.c_str());
        QCOMPARE(QString::fromStdString(status.soundFont), first_);
        QCOMPARE(status.audioDriver, std::string("file"));
        QCOMPARE(QString::fromStdString(sound_->Options().soundFont), first_);
        QVERIFY(sound_->Problem().isEmpty());
        // The driver that failed must not be the one the next run begins with.
        QVERIFY(!QSettings().contains(QStringLiteral("sound/driver")));
    }

    void choices_outliveTheDialogAndTheRun() {
        {
            SettingsDialog dialog(*sound_);
            dialog.SoundFontEF->setText(kSoundFont);
            QVERIFY(Select(dialog.PeriodPM, 512));
            QVERIFY(Select(dialog.LanguagePM, QStringLiteral("en")));
            // Ok closes the dialog only when the restart has succeeded, so the result can be read
            // after the wait.
            QVERIFY(ClickAndWait(dialog, QDialogButtonBox::Ok));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(sound_->Options().periodSize, 512);
        SettingsDialog again(*sound_);
        // A new dialog takes its choice from the sound in use, which is why the driver still reads
        // "file" here although no later start would take it from the settings.
        QCOMPARE(again.Chosen(), (SoundChoice{kSoundFont, QStringLiteral("file"), 512}));
        QCOMPARE(again.ChosenLanguage(), QStringLiteral("en"));
        QCOMPARE(QSettings().value(QStringLiteral("ui/language")).toString(), QStringLiteral("en"));
        // The next run starts with them; the file driver, no desktop's, is left to the default.
        QStringList drivers;
        for (const std::string& driver : korrin::AudioDriverList::Available()) {
            drivers << QString::fromStdString(driver);
        }
        SoundOptions next =
            SoundChoice::StartOptions(SoundChoice::Saved(korrin::EditorSettings()), drivers);
        QCOMPARE(QString::fromStdString(next.soundFont), kSoundFont);
        QCOMPARE(next.periodSize, 512);
        QCOMPARE(next.audioDriver, std::string());
        // Set by hand again: left on automatic, this start would open a real sound device on the
        // test machine.
        next.audioDriver = "file";
        // Its own file, because the engine in sound_ is still writing out.wav.
        next.driverFile = dir_->filePath(QStringLiteral("next.wav")).toStdString();
        korrin::SoundSetup nextRun;
        QVERIFY(nextRun.Apply(next).applied);
        QCOMPARE(QString::fromStdString(nextRun.Engine()->status().soundFont), kSoundFont);
    }

    void apply_stopsThePlayback() {
        korrin::MusicWindow* editor = korrin::MusicWindow::Instance(sound_->output());
        // 7 notes repeated 40 times make 280, enough that the playback does not run out by itself
        // between the checks.
        editor->EditField2->setPlainText(QStringLiteral("0O4") +
                                         QStringLiteral("CDEFGAB").repeated(40));
        // From the caret, the playback starts at once, with no copy made in the background.
        editor->EditField2->setTextCursor({0, 0});
        // The same call starts the playback when nothing plays and stops it when something does,
        // as the last lines of this test use it.
        editor->PlayFromCaret(false);
        QVERIFY(editor->kestoNotePlayer.isPlaying());
        QCOMPARE(editor->PushButton1->text(), QStringLiteral("停止"));
        SettingsDialog dialog(*sound_, editor);
        dialog.SoundFontEF->setText(kSoundFont);
        // What other windows play is stopped too: the sound in use then is the old one.
        std::vector<const korrin::SoundEngine*> othersStoppedOn;
        // Records which engine was in use at each stop. The hook refers to local variables, so
        // cleanup() has to clear it.
        SettingsDialog::OtherPlayersStop() = [&othersStoppedOn, this] {
            othersStoppedOn.push_back(sound_->Engine());
        };
        const korrin::SoundEngine* running = sound_->Engine();
        QSignalSpy applied(sound_.get(), &korrin::SoundSetup::Applied);
        // Held before the click, so that the worker cannot finish before the test has looked at
        // the time in between.
        gate_.Hold();
        Click(dialog, QDialogButtonBox::Apply);
        // No waiting here: the playback is stopped within the click, before the new sound is
        // ready.
        QVERIFY(!editor->kestoNotePlayer.isPlaying());
        // The editor stays usable while the new sound loads, and plays on the old one; that
        // playback ends before the old sound goes.
        gate_.AwaitWorker();
        // At offset 0 the typed note lands in front of the text, giving "C0O4…", which proves that
        // the field took the key.
        editor->EditField2->setCaretOffset(0);
        QTest::keyClicks(editor->EditField2, QStringLiteral("C"));
        QVERIFY(editor->EditField2->toPlainText().startsWith(QStringLiteral("C0O4")));
        // Typing moved the caret behind the new note, so it goes back to the start before playing.
        editor->EditField2->setTextCursor({0, 0});
        editor->PlayFromCaret(false);
        QVERIFY(editor->kestoNotePlayer.isPlaying());
        gate_.Open();
        QVERIFY(applied.wait(10000));
        QCOMPARE(boxes_.warnings, QStringList());
        QVERIFY(!editor->kestoNotePlayer.isPlaying());
        QCOMPARE(editor->PushButton1->text(), QStringLiteral("再生"));
        QCOMPARE(InUseSoundFont(), kSoundFont);
        // Two stops, one at the click and one just before the exchange. Both saw the old engine,
        // so nobody is left playing on it when it goes.
        QCOMPARE(othersStoppedOn, (std::vector<const korrin::SoundEngine*>{running, running}));
        // It plays again, on the new synthesizer.
        editor->PlayFromCaret(false);
        QVERIFY(editor->kestoNotePlayer.isPlaying());
        editor->PlayFromCaret(false);
        QVERIFY(!editor->kestoNotePlayer.isPlaying());
    }

    // While the new synthesizer loads, the GUI thread goes on; the dialog, and any other opened
    // meanwhile, says so and takes no new choice, with a busy cursor over itself only.
    void apply_leavesTheGuiFreeUntilTheSoundWorks() {
        const korrin::SoundEngine* running = sound_->Engine();
        SettingsDialog dialog(*sound_);
        dialog.SoundFontEF->setText(kSoundFont);
        QSignalSpy applied(sound_.get(), &korrin::SoundSetup::Applied);
        gate_.Hold();
        Click(dialog, QDialogButtonBox::Apply);
        gate_.AwaitWorker();
        // A timer of 0 ms fires only when the event loop turns, so ticked becoming true while the
        // worker is held proves that the GUI thread is not waiting for it.
        bool ticked = false;
        QTimer::singleShot(0, &dialog, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 10000);
        // Opened in the middle of the apply, so it has no click of its own to react to and must
        // learn the state from sound_.
        SettingsDialog other(*sound_);
        for (SettingsDialog* shown : {&dialog, &other}) {
            QCOMPARE(shown->InUseST->text(), QStringLiteral("適用中..."));
            for (QWidget* control : ApplyingControls(*shown)) {
                QVERIFY2(!control->isEnabled(), qPrintable(control->metaObject()->className()));
            }
            QVERIFY(shown->Buttons->button(QDialogButtonBox::Cancel)->isEnabled());
            QCOMPARE(shown->cursor().shape(), Qt::WaitCursor);
        }
        // An override cursor would cover the editor's windows too, which stay usable in the
        // meantime.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(sound_->Engine(), running);
        QVERIFY(!QSettings().contains(QStringLiteral("sound/soundFont")));

        gate_.Open();
        QVERIFY(applied.wait(10000));
        QCOMPARE(boxes_.warnings, QStringList());
        QCOMPARE(InUseSoundFont(), kSoundFont);
        QCOMPARE(QSettings().value(QStringLiteral("sound/soundFont")).toString(), kSoundFont);
        // The second dialog never started anything, yet it has to show the new sound and unlock
        // its controls as well.
        for (SettingsDialog* shown : {&dialog, &other}) {
            QVERIFY2(shown->InUseST->text().contains(kSoundFont),
                     qPrintable(shown->InUseST->text()));
            for (QWidget* control : ApplyingControls(*shown)) {
                QVERIFY(control->isEnabled());
            }
            QCOMPARE(shown->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void ok_closesOnceTheSoundWorks_data() { WorksOrFails(); }
    void ok_closesOnceTheSoundWorks() {
        QFETCH(bool, works);
        SettingsDialog dialog(*sound_);
        if (!Choose(dialog, works)) {
            QSKIP("this FluidSynth has no PulseAudio driver");
        }
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy applied(sound_.get(), &korrin::SoundSetup::Applied);
        gate_.Hold();
        Click(dialog, QDialogButtonBox::Ok);
        gate_.AwaitWorker();
        // The worker is still at the gate, so the outcome is unknown and the dialog must not have
        // closed yet.
        QCOMPARE(accepted.size(), 0);
        gate_.Open();
        QVERIFY(applied.wait(10000));
        // After a failure the dialog stays open, with the warning shown, so that another choice
        // can be made.
        QCOMPARE(accepted.size(), works ? 1 : 0);
        QCOMPARE(boxes_.warnings.size(), works ? 0 : 1);
        QCOMPARE(InUseSoundFont(), works ? kSoundFont : first_);
    }

    // Closing the dialog does not stop the restart: its outcome is kept and told all the same.
    void cancel_letsTheApplyEnd_data() { WorksOrFails(); }
    void cancel_letsTheApplyEnd() {
        QFETCH(bool, works);
        // On the heap because WA_DeleteOnClose deletes it. The QPointer turns null at that moment,
        // which is how the test sees that it is gone.
        QPointer<SettingsDialog> dialog = new SettingsDialog(*sound_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        if (!Choose(*dialog, works)) {
            // The skip leaves before the dialog is closed, so nothing else would delete it.
            delete dialog;
            QSKIP("this FluidSynth has no PulseAudio driver");
        }
        QSignalSpy applied(sound_.get(), &korrin::SoundSetup::Applied);
        gate_.Hold();
        Click(*dialog, QDialogButtonBox::Apply);
        gate_.AwaitWorker();
        Click(*dialog, QDialogButtonBox::Cancel);
        // The deletion may wait for the event loop, which this macro keeps running until the
        // pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        gate_.Open();
        QVERIFY(applied.wait(10000));
        QCOMPARE(InUseSoundFont(), works ? kSoundFont : first_);
        // Saving cannot depend on the dialog, which no longer exists at this point. After a
        // failure the key is absent and reads as an empty string.
        QCOMPARE(QSettings().value(QStringLiteral("sound/soundFont")).toString(),
                 works ? kSoundFont : QString());
        QCOMPARE(boxes_.warnings.size(), works ? 0 : 1);
    }
};

// The includes below it bring in the generated code that Q_OBJECT needs for a class defined in a
// .cpp file.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
