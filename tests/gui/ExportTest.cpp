// The File menu's MIDI and WAV export from the editor: what is written (read back with our own
// SMF reader), the save dialog, the progress dialog and its cancel, and targets that cannot be
// written: a message naming the file and the reason, and no file left behind.
#include "common/MessageBoxes.h"
#include "editor/ExportMessages.h"
#include "editor/InstrumentList.h"
#include "editor/MelodyExport.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/WavExportJob.h"
#include "smf/ZanMidiClass.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using korrin::MelodyExport;
using korrin::MusicWindow;
using korrin::WavExportJob;
using korrin::ZanMidiClass;

namespace {

// Stands in for the real message boxes, so no modal dialog blocks the test run. Warnings pile up
// in texts until a test or init() clears them, which is why tests that export twice clear the list
// between exports.
class RecordingMessageBoxes : public korrin::MessageBoxes {
public:
    // Keeps only the body text. The parent and the title are dropped, so no test here can check
    // them.
    void Warn(QWidget*, const QString&, const QString& text) override { texts << text; }
    // Changes the tests made are dropped when a question asks first (保存しない).
    int Ask(QWidget*, const QString&, const QString&, const QStringList& buttons, int) override {
        // Answers with the position of the button in the list offered. indexOf gives -1 when that
        // button is not among them, so a question without it is answered with an index that
        // matches no button.
        return static_cast<int>(buttons.indexOf(QStringLiteral("保存しない")));
    }
    QStringList texts;
};

// One channel message reduced to what the tests compare. The defaulted comparison lets a whole
// vector of them go through a single QCOMPARE, so a missing, extra or reordered event fails as
// well as a wrong byte.
struct ChannelEvent {
    // Counts ticks from the start of the track, not the gap since the event before. With 480 ticks
    // to a quarter note, a quarter starting at 480 ends at 960.
    std::uint32_t positionMs;
    int status;
    int data1;
    int data2;
    bool operator==(const ChannelEvent&) const = default;
};

// Keeps the channel messages of the first track in file order and skips meta events such as the
// track name and the tempo, which the tests check on their own. at(0) throws when the file holds
// no track, so an empty result means a track without channel messages.
std::vector<ChannelEvent> ChannelEvents(const ZanMidiClass& file) {
    std::vector<ChannelEvent> events;
    for (const korrin::ZanMidiEventClass& e : file.mTrack.at(0).mEvent) {
        if (e.Kind() == korrin::MidiEventKind::Channel) {
            events.push_back({e.mPosition, e.mEvent, e.mNote, e.mVerosity});
        }
    }
    return events;
}

// Files left in `dir`, temporary ones included.
QStringList FilesIn(const QString& dir) {
    // The Files filter leaves out folders, and without QDir::System it also leaves out FIFOs and
    // other special files. A test that creates those has to list the folder with its own filters.
    // Names come back sorted, so the result can be compared with a literal list.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each test, and each data row of a test, gets a new window and an empty temporary folder from
// init(). The recorder and the file chooser are installed once for the whole run. A test sets
// chosen_, starts an export and then looks at the folder and at boxes_.texts.
class ExportTest : public QObject {
    Q_OBJECT

private:
    RecordingMessageBoxes boxes_;
    std::unique_ptr<MusicWindow> window_;
    std::unique_ptr<QTemporaryDir> dir_;
    // The path the replaced file chooser hands back, read at the moment of each export. init()
    // does not reset it, so a test has to set or clear it before exporting.
    QString chosen_;

    MusicWindow& w() { return *window_; }
    // Only joins the path and does not ask whether the file exists, so it also works for names in
    // subfolders that are missing on purpose.
    QString InDir(const QString& name) { return dir_->filePath(name); }

private slots:
    void initTestCase() {
        // The small General MIDI SoundFont the build installs; renders quickly.
        qputenv("KORRINMUSIC_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
        korrin::MessageBoxes::Install(&boxes_);
        // The lambda captures this and not a copy of the path, so one installation serves all
        // tests: whatever chosen_ holds when the export asks is what it gets. The kind of export
        // is ignored, so chosen_ must already carry the extension.
        MelodyExport::Chooser() = [this](QWidget*, MelodyExport::Kind) { return chosen_; };
    }
    // Puts the global hooks back, since both point into this test object and must not outlive it.
    void cleanupTestCase() {
        korrin::MessageBoxes::Install(nullptr);
        MelodyExport::Chooser() = &MelodyExport::SaveDialog;
    }
    void init() {
        boxes_.texts.clear();
        window_ = std::make_unique<MusicWindow>();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        // The window goes first, because closing it stops a WAV export still running and removes
        // its partial file. The folder has to exist until then.
        window_.reset();
        dir_.reset();
    }

    // ---- MIDI

    // At speed 2 every entry lasts half its time; instrument 41 is program 40.
    void midi_soundsLikeThePlayback() {
        w().EditField2->setPlainText(QStringLiteral("O4 4C,D8E"));
        w().NoteSpeed->setText(QStringLiteral("2.0"));
        w().ListBox1->setCurrentRow(40);
        chosen_ = InDir(QStringLiteral("tune.mid"));
        // The MIDI export is finished when this call returns, so the file can be read at once. The
        // WAV export runs as a job and has to be waited for.
        w().FileExportMidi_Action();
        QVERIFY(boxes_.texts.isEmpty());
        QCOMPARE(FilesIn(dir_->path()), QStringList{QStringLiteral("tune.mid")});
        const ZanMidiClass file(std::filesystem::path(chosen_.toStdString()));
        // Format 0 means a single track, so the name, the tempo and the notes are all found in
        // mTrack.at(0).
        QCOMPARE(file.mFormat, 0);
        QCOMPARE(file.mDeltatime, 480);
        const auto& events = file.mTrack.at(0).mEvent;
        // 0x03 is the Standard MIDI File meta event for a track name and 0x51 the one for the
        // tempo. The tempo stands at the start, so it applies to the first note on.
        QCOMPARE(events.at(0).mMeta(), std::uint8_t{0x03});
        QCOMPARE(std::string(events.at(0).mData()), std::string(MelodyExport::kTrackName));
        QCOMPARE(events.at(1).mMeta(), std::uint8_t{0x51}); // "4" lasts 187.5 ms at speed 2
        QCOMPARE(events.at(1).TempoMicroseconds(), 187'500u);
        // "8" is 187 ms, not 187.5: it ends 0.64 ticks before the grid.
        const std::vector<ChannelEvent> expected = {
            {0, 0xC0, 40, 0},     {0, 0x90, 60, 100},    {480, 0x80, 60, 64}, {960, 0x90, 62, 100},
            {1440, 0x80, 62, 64}, {1440, 0x90, 64, 100}, {1679, 0x80, 64, 64}};
        // Tick values follow from 187.5 ms to a quarter of 480 ticks. The comma is a quarter rest,
        // so D starts at 960 and not at 480. E lasts 187 / 2 = 93.5 ms, and 93.5 / 187.5 * 480 =
        // 239.36 ticks, so it ends at 1440 + 239 = 1679. At 1440 the note-off of D comes before
        // the note-on of E.
        QCOMPARE(ChannelEvents(file), expected);
        QVERIFY(events.back().endoftrack());
        // The track ends with the last note-off, with no padding up to the next full beat at 1920.
        QCOMPARE(events.back().mPosition, 1679u);
    }

    // The old content is not valid MIDI, so reading the file back succeeds only if it was replaced
    // as a whole. The file list then shows that neither a temporary file nor a renamed copy of the
    // old one stayed behind.
    void midi_replacesAnExistingFile() {
        chosen_ = InDir(QStringLiteral("old.mid"));
        QFile old(chosen_);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a MIDI file");
        old.close();
        w().EditField2->setPlainText(QStringLiteral("O4C"));
        w().FileExportMidi_Action();
        QCOMPARE(ZanMidiClass(std::filesystem::path(chosen_.toStdString())).mFormat, 0);
        QCOMPARE(FilesIn(dir_->path()), QStringList{QStringLiteral("old.mid")});
    }

    void midi_notesOutsideMidiAreLeftOutAndCounted() {
        // With O4 C at note 60, O0 C is 12. The two octave steps down put the first C at -12 and
        // the third puts the second C at -24, both below the lowest MIDI note, 0. The D after O4
        // is 62 and has to survive.
        w().EditField2->setPlainText(QStringLiteral("O0<<C<C O4D"));
        chosen_ = InDir(QStringLiteral("low.mid"));
        w().FileExportMidi_Action();
        QCOMPARE(boxes_.texts.size(), 1);
        // The space before the digit matters: without it a count such as 12 would match too. The
        // file is still written, and the message only tells how many notes it lacks.
        QVERIFY2(boxes_.texts.front().contains(QStringLiteral(" 2 個")),
                 qPrintable(boxes_.texts.front()));
        const ZanMidiClass file(std::filesystem::path(chosen_.toStdString()));
        const std::vector<ChannelEvent> events = ChannelEvents(file);
        QCOMPARE(events.size(), 3u); // program, D on, D off
        QCOMPARE(events[1].data1, 62);
    }

    // An empty path stands for a save dialog the user cancelled. That is no error, so there must
    // be neither a message nor a file.
    void midi_noFileChosenWritesNothing() {
        chosen_.clear();
        w().FileExportMidi_Action();
        QVERIFY(boxes_.texts.isEmpty());
        QVERIFY(FilesIn(dir_->path()).isEmpty());
    }

    void unwritableTarget_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing/tune"
                                        << "フォルダが見つかりません。";
        // Here the parent exists but is an ordinary file, which the system reports with a
        // different error than a missing folder. Both have to lead to the same explanation.
        QTest::newRow("a file as folder") << "plain/tune"
                                          << "フォルダが見つかりません。";
        QTest::newRow("read-only folder") << "locked/tune"
                                          << "権限がありません";
    }
    // Builds all three obstacles for each row and lets the row's path pick one. Both formats run
    // through the same checks, so their messages cannot drift apart unnoticed.
    void unwritableTarget() {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        QFile plain(InDir(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("locked")));
        // Reading and entering stay allowed and only writing is taken away, so the path resolves
        // and creating the file is what fails.
        QFile::setPermissions(InDir(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        // Permission bits do not stop root, so the export would succeed there and the row would
        // fail for no fault of the program.
        if (relative.startsWith(QStringLiteral("locked")) && ::geteuid() == 0) {
            QSKIP("root writes into read-only folders");
        }
        w().EditField2->setPlainText(QStringLiteral("O4C"));
        for (const char* extension : {".mid", ".wav"}) {
            // Starts the count again for each format, so the size check below means one message
            // for this export and not one for both.
            boxes_.texts.clear();
            chosen_ = InDir(relative + QLatin1String(extension));
            if (QLatin1String(extension) == QLatin1String(".mid")) {
                w().FileExportMidi_Action();
            } else {
                WavExportJob* job = MelodyExport::ExportWav(w());
                // The spy is connected after the job was started. That works only because the job
                // reports even an early failure later, from the event loop, and not from within
                // ExportWav. wait() runs that loop and gives up after 20 seconds.
                QSignalSpy finished(job, &WavExportJob::Finished);
                QVERIFY(finished.wait(20000));
                // The first front() is the first emission of the signal and the second is its
                // first argument, the outcome.
                QCOMPARE(finished.front().front().value<WavExportJob::Outcome>(),
                         WavExportJob::Outcome::Failed);
            }
            // Exactly one message: a failure must not be swallowed, and it must not be reported
            // once by the writer and again by the window.
            QCOMPARE(boxes_.texts.size(), 1);
            const QString& text = boxes_.texts.front();
            // The whole path is expected, in the form the platform shows it, and not just the file
            // name.
            QVERIFY2(text.contains(QDir::toNativeSeparators(chosen_)), qPrintable(text));
            QVERIFY2(text.contains(reason), qPrintable(text));
        }
        // Gives write access back, since deleting anything inside the folder would need it when
        // the temporary folder is cleared.
        QFile::setPermissions(InDir(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the helper file made above may be left. The folder named locked does not count,
        // since FilesIn lists no folders; its content is checked separately.
        QCOMPARE(FilesIn(dir_->path()), QStringList{QStringLiteral("plain")});
        QVERIFY(FilesIn(InDir(QStringLiteral("locked"))).isEmpty());
    }

    // What the writer refuses is named in Japanese and left exactly as it was.
    void refusedTarget_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fifo") << "fifo"
                              << "ファイルではないもの";
        QTest::newRow("read-only") << "readonly"
                                   << "読み取り専用のファイル";
    }
    // In contrast to unwritableTarget, the folder itself is writable here and the target already
    // exists. The export has to look at the target and refuse it, and the target must come out
    // unchanged.
    void refusedTarget() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        w().EditField2->setPlainText(QStringLiteral("O4C"));
        for (const char* extension : {".mid", ".wav"}) {
            boxes_.texts.clear();
            chosen_ = InDir(name + QLatin1String(extension));
            // mkfifo and stat below take raw bytes, so the name is converted the way QFile does it
            // for the file system.
            const QByteArray path = QFile::encodeName(chosen_);
            if (name == QLatin1String("fifo")) {
                // Opening a FIFO for writing normally blocks until somebody reads from it. An
                // export that simply opened the target would hang, so its type has to be noticed
                // beforehand.
                QCOMPARE(::mkfifo(path.constData(), 0644), 0);
            } else {
                QFile keep(chosen_);
                QVERIFY(keep.open(QIODevice::WriteOnly));
                keep.write("keep");
                keep.close();
                // Gives mode 0440. Replacing a file by renaming another over it needs write access
                // to the folder only, so the system alone would not protect this file from being
                // replaced.
                QVERIFY(keep.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
            }
            if (QLatin1String(extension) == QLatin1String(".mid")) {
                w().FileExportMidi_Action();
            } else {
                WavExportJob* job = MelodyExport::ExportWav(w());
                // A job is created even for a target that will be refused. The refusal arrives as
                // the outcome Failed, while a null job, as in tooLong, means the export never got
                // that far.
                QVERIFY(job != nullptr);
                QSignalSpy finished(job, &WavExportJob::Finished);
                QVERIFY(finished.wait(20000));
                QCOMPARE(finished.front().front().value<WavExportJob::Outcome>(),
                         WavExportJob::Outcome::Failed);
            }
            QCOMPARE(boxes_.texts.size(), 1);
            QVERIFY2(boxes_.texts.front().contains(QDir::toNativeSeparators(chosen_)),
                     qPrintable(boxes_.texts.front()));
            QVERIFY2(boxes_.texts.front().contains(reason), qPrintable(boxes_.texts.front()));
            struct stat status {};
            // Asks the system directly instead of opening the target, since opening the FIFO to
            // look at it could block.
            QCOMPARE(::stat(path.constData(), &status), 0);
            if (name == QLatin1String("fifo")) {
                QVERIFY(S_ISFIFO(status.st_mode));
            } else {
                // The permissions must be as they were too: a file replaced by a new one with the
                // same content would likely show here.
                QCOMPARE(status.st_mode & 0777, 0440u);
                QFile keep(chosen_);
                QVERIFY(keep.open(QIODevice::ReadOnly));
                QCOMPARE(keep.readAll(), QByteArray("keep"));
            }
        }
        // QDir::System is needed for the FIFOs, which QDir leaves out otherwise. Two entries are
        // right because the loop made one target for each extension.
        const QStringList left =
            QDir(dir_->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 2); // no temporary file beside them
    }

    // Longer than a day of sound: refused before a file is asked for.
    void tooLong_data() {
        QTest::addColumn<QString>("melody");
        QTest::addColumn<QString>("speed");
        QTest::newRow("dotted to the longest length")
            << QString(100, QLatin1Char(']')) + QStringLiteral("C") << "1.0";
        // Speed divides the time, so 0.01 stretches it a hundredfold. 2000 notes pass the 86,400
        // seconds of a day as soon as a note averages more than 432 ms at speed 1.
        QTest::newRow("slow") << QString(2000, QLatin1Char('C')) << "0.01";
        // A single millisecond becomes 10^15 ms at this speed, far more than 32 bits can count.
        // The length has to be judged before it is turned into such a number, or it could wrap
        // into something that looks short.
        QTest::newRow("absurdly slow") << QStringLiteral("C") << "0.000000000000001";
    }
    void tooLong() {
        QFETCH(QString, melody);
        QFETCH(QString, speed);
        w().EditField2->setPlainText(melody);
        w().NoteSpeed->setText(speed);
        int asked = 0;
        // Replaces the usual chooser for this test to count its calls. It captures local variables
        // by reference, so it must be taken out again before the function returns; that happens
        // right after the two exports, ahead of the checks that could leave early.
        MelodyExport::Chooser() = [&](QWidget*, MelodyExport::Kind) {
            ++asked;
            return InDir(QStringLiteral("long"));
        };
        w().FileExportMidi_Action();
        QVERIFY(MelodyExport::ExportWav(w()) == nullptr);
        MelodyExport::Chooser() = [this](QWidget*, MelodyExport::Kind) { return chosen_; };
        // The same sentence twice, once from the MIDI export and once from the WAV export, in that
        // order.
        const QStringList expected(
            2, QStringLiteral("この曲は長すぎて書き出せません（24時間まで）。"));
        QCOMPARE(boxes_.texts, expected);
        QCOMPARE(asked, 0);
        QVERIFY(FilesIn(dir_->path()).isEmpty());
    }

    // The real dialog, driven through its name field: the extension is added when missing.
    void saveDialog_addsTheExtension_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::newRow("midi") << int(MelodyExport::Kind::Midi) << "song"
                              << "song.mid";
        QTest::newRow("wav") << int(MelodyExport::Kind::Wav) << "song"
                             << "song.wav";
        QTest::newRow("midi with extension") << int(MelodyExport::Kind::Midi) << "a.mid"
                                             << "a.mid";
    }
    void saveDialog_addsTheExtension() {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, file);
        // SaveDialog blocks in an event loop of its own, so the steps that fill in the dialog are
        // queued first and run once that loop turns. Capturing by reference is fine because
        // SaveDialog does not return before the dialog is closed.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->defaultSuffix(), kind == int(MelodyExport::Kind::Midi)
                                                  ? QStringLiteral("mid")
                                                  : QStringLiteral("wav"));
            // Set before the name, so that the bare name typed next is taken relative to the
            // temporary folder.
            dialog->setDirectory(dir_->path());
            // fileNameEdit is the object name Qt gives the field in its own dialog. A native
            // dialog of the platform has no such child, so this works only while SaveDialog uses
            // the Qt one.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(typed);
            // accept() is protected in QFileDialog but public in QDialog. The cast opens the
            // access, and the call is virtual, so the suffix is still added by the file dialog.
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept runs
        });
        const QString path = MelodyExport::SaveDialog(&w(), MelodyExport::Kind(kind));
        QCOMPARE(QFileInfo(path).fileName(), file);
    }

    void reasons_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("reason");
        // Builds the detail the way a system error reaches the messages: the path, then the text
        // of strerror. Using strerror here too keeps the rows right whatever wording the C library
        // has.
        const auto system = [](int error) {
            return QStringLiteral("cannot write '/m/x.mid': ") +
                   QString::fromUtf8(std::strerror(error));
        };
        QTest::newRow("full disk") << system(ENOSPC) << "ディスクの空きが足りません。";
        QTest::newRow("quota") << system(EDQUOT) << "ディスクの使用量の上限に達しています。";
        QTest::newRow("read-only disk") << system(EROFS) << "書き込みのできない場所です。";
        QTest::newRow("no permission")
            << system(EACCES) << "このフォルダに書き込む権限がありません。";
        QTest::newRow("sndfile, full disk") << "cannot write /m/x.wav: the disk may be full"
                                            << "ディスクの空きが足りない可能性があります。";
        // 44.1 kHz stereo with 16 bits takes 176,400 bytes a second, and 2^32 / 176,400 is about
        // 24,348 seconds, or 6 hours 45 minutes. A melody can therefore pass the 24-hour check and
        // still be too long for a WAV file.
        QTest::newRow("WAV beyond 4 GiB")
            << "cannot write /m/x.wav: longer than a WAV file can hold (4 GiB)"
            << "WAVファイルに入る長さ（4GB、44.1kHzで約6時間45分）を超えています。";
        QTest::newRow("no SoundFont") << "No General MIDI SoundFont found (tried ...)"
                                      << "音を作るためのSoundFontを読み込めません。";
        QTest::newRow("unknown") << "something else"
                                 << "";
    }
    void reasons() {
        QFETCH(QString, detail);
        QFETCH(QString, reason);
        // Checks the reason on its own first, then that the full message carries it together with
        // the path.
        QCOMPARE(korrin::ExportMessages::ReasonOf(detail.toStdString()), reason);
        const QString text =
            korrin::ExportMessages::WriteFailed(QStringLiteral("/m/x.mid"), detail.toStdString());
        QVERIFY(text.contains(QStringLiteral("/m/x.mid")));
        QVERIFY(text.contains(reason));
    }

    // ---- WAV

    void wav_rendersWithAProgressDialogAndCommits() {
        w().EditField2->setPlainText(QStringLiteral("O4 8CDEFG"));
        w().NoteSpeed->setText(QStringLiteral("1.0"));
        chosen_ = InDir(QStringLiteral("tune.wav"));
        WavExportJob* job = MelodyExport::ExportWav(w());
        QVERIFY(job != nullptr);
        // The dialog must be there as soon as ExportWav returns, before the event loop has turned.
        // It is found by its object name among the children of the window.
        QVERIFY(w().findChild<QProgressDialog*>(QStringLiteral("WavExportProgress")) != nullptr);
        QSignalSpy finished(job, &WavExportJob::Finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().value<WavExportJob::Outcome>(),
                 WavExportJob::Outcome::Written);
        QVERIFY(boxes_.texts.isEmpty());
        QCOMPARE(FilesIn(dir_->path()), QStringList{QStringLiteral("tune.wav")});
        QFile wav(chosen_);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        // 44 bytes is the length of a plain PCM header. RIFF stands at offset 0, the size of the
        // rest at 4 and WAVE at 8.
        const QByteArray header = wav.read(44);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        QCOMPARE(header.mid(8, 4), QByteArray("WAVE"));
        // 5 x 187 ms and the one-second tail, 16-bit stereo at 44.1 kHz, in whole chunks.
        const double seconds = static_cast<double>(wav.size() - 44) / (44100.0 * 4);
        // 5 * 0.187 + 1 = 1.935 seconds, so the lower limit catches a missing note or tail. The
        // upper one leaves about a tenth of a second for filling the last chunk.
        QVERIFY2(seconds > 1.93 && seconds < 2.05, qPrintable(QString::number(seconds)));
        // The dialog may be deleted only on a later turn of the event loop, so the check is
        // repeated for a while instead of being made once.
        QTRY_VERIFY(w().findChild<QProgressDialog*>(QStringLiteral("WavExportProgress")) ==
                    nullptr);
    }

    // The editor's export renders with the SoundFont playback uses (the settings may have
    // changed it), not with whichever one a search would find.
    void wav_rendersWithTheSoundFontInUse() {
        w().EditField2->setPlainText(QStringLiteral("O4 8CDE"));
        const QString notASoundFont = InDir(QStringLiteral("notes.txt"));
        QFile text(notASoundFont);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a SoundFont\n");
        text.close();
        // The unusable file comes first. If the export fell back to the SoundFont from the
        // environment variable, it would succeed in this round and the test would fail.
        for (const QString& soundFont :
             {notASoundFont, QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")}) {
            // Hands over a function and not a path, so the window can ask for the current
            // SoundFont when it needs it. The lambda holds its own copy of the loop variable.
            w().SetSoundFontInUse([soundFont] { return soundFont.toStdString(); });
            chosen_ = InDir(QStringLiteral("tune.wav"));
            boxes_.texts.clear();
            w().FileExportWav_Action();
            // The menu action returns nothing, so the job is looked up among the children of the
            // window.
            auto* job = w().findChild<WavExportJob*>();
            QVERIFY(job != nullptr);
            QSignalSpy finished(job, &WavExportJob::Finished);
            QVERIFY(finished.wait(20000));
            const bool usable = soundFont != notASoundFont;
            QCOMPARE(finished.front().front().value<WavExportJob::Outcome>(),
                     usable ? WavExportJob::Outcome::Written : WavExportJob::Outcome::Failed);
            QCOMPARE(QFile::exists(chosen_), usable);
            if (!usable) {
                QCOMPARE(boxes_.texts.size(), 1);
                QVERIFY2(boxes_.texts.front().contains(notASoundFont),
                         qPrintable(boxes_.texts.front()));
            }
            // Without this the findChild of the second round could return the finished job of the
            // first, whose signal never comes again.
            delete job;
            // Clears the target, so that the exists check of a round speaks only of that round.
            QFile::remove(chosen_);
        }
        w().SetSoundFontInUse({});
    }

    void wav_cancelLeavesNoFile() {
        QString melody = QStringLiteral("1");
        melody += QString(400, QLatin1Char('C')); // 800 s of whole notes: long enough to cancel
        w().EditField2->setPlainText(melody);
        w().NoteSpeed->setText(QStringLiteral("1.0"));
        chosen_ = InDir(QStringLiteral("long.wav"));
        WavExportJob* job = MelodyExport::ExportWav(w());
        QSignalSpy finished(job, &WavExportJob::Finished);
        auto* progress = w().findChild<QProgressDialog*>(QStringLiteral("WavExportProgress"));
        QVERIFY(progress != nullptr);
        // Runs the event loop for a moment so that the cancel meets a render under way and not one
        // that has yet to start.
        QTest::qWait(100);
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
        cancel->click();
        // The click only asks the job to stop. The outcome comes through the event loop once the
        // render has given up.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().value<WavExportJob::Outcome>(),
                 WavExportJob::Outcome::Cancelled);
        // Cancelling is the user's own wish, so it is told apart from a failure and shows no
        // message.
        QVERIFY(boxes_.texts.isEmpty());
        QVERIFY(FilesIn(dir_->path()).isEmpty());
    }

    // Nothing waits for Finished here. The folder is checked right after the window is gone, so
    // its destructor must not return before the thread has ended and the partial file is deleted.
    void wav_closingTheEditorCancels() {
        w().EditField2->setPlainText(QStringLiteral("1") + QString(400, QLatin1Char('C')));
        chosen_ = InDir(QStringLiteral("long.wav"));
        QVERIFY(MelodyExport::ExportWav(w()) != nullptr);
        QTest::qWait(50);
        window_.reset(); // joins the render thread and removes the partial file
        QVERIFY(FilesIn(dir_->path()).isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
