// The editor's melody files through the window: open and save byte for byte, the title, the
// unsaved-changes question on every path that would lose changes, recently used files, the
// messages about unreadable bytes and failed saves, and the recovery copy.
#include "editor/EditorFiles.h"

#include "AnsweringMessageBoxes.h"
#include "RecordingOutput.h"
#include "app/MenuBar1.h"
#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "io/MelodyFile.h"
#include "io/RecoveryStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/stat.h>

using korrin::EditorFiles;
using korrin::EditorSettings;
using korrin::Melody;
using korrin::MelodyFile;
using korrin::MusicWindow;
using korrin::RecoveryStore;

namespace {

// Goes through QFile::encodeName so that the path has the same file-system bytes QFile itself
// uses; the tests can then hand a file written through Qt to MelodyFile::Read, even when its name
// is not ASCII.
std::filesystem::path PathOf(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// The marker text for a file that cannot be opened keeps a missing file from comparing equal to an
// empty one, and it shows up plainly in a failed QCOMPARE.
QByteArray ReadBytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE leave by a bare return, so this helper has to be void. A failure is
// recorded against the running test, but the caller carries on with its next line.
void WriteBytes(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

// Builds file contents with MelodyFile::Encode, so byte comparisons here check that the editor
// hands the right melody to the right format. The tempo is passed before the instrument, and the
// instrument counts from 1.
QByteArray MelodyBytes(const QString& music, int tempo, int instrument) {
    return QByteArray::fromStdString(
        MelodyFile::Encode(Melody{music.toStdString(), tempo, instrument}));
}

// Returns bare names, not paths, so a caller that opens a copy has to join the folder on again. A
// folder that does not exist yields an empty list, which is why tests can ask before the first
// copy is written.
QStringList CopiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.kmus")}, QDir::Files);
}

} // namespace

// Nothing here waits for a user: file dialogs take their answers from chosen_, message boxes from
// boxes_.answers, and both record what they were asked. QtTest calls init and cleanup around each
// data row, so a row starts with its own folder, cleared settings and a new window. A test queues
// its answers first, then acts on the window or its EditorFiles, then compares the text, the
// title, the recorded messages and the bytes on disk.
class EditorFilesTest : public QObject {
    Q_OBJECT

private:
    // The window gets a pointer to this object. It is declared before window_, and members are
    // destroyed in reverse order, so it outlives the window.
    korrin::test::RecordingOutput output_;
    // An unexpected question is cancelled, which the checks then notice.
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("キャンセル")};
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MusicWindow> window_;
    QStringList chosen_;   // what the file dialogs answer, in turn ("" once empty)
    QStringList proposed_; // what they were opened on

    // Valid only between init and cleanup, since the window is rebuilt for each row. The helpers
    // below that go through it share this condition.
    MusicWindow& w() { return *window_; }
    EditorFiles& files() { return w().Files(); }
    QString Text() { return w().EditField2->toPlainText(); }
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // Follows from XDG_STATE_HOME, which init points at "state" inside the temporary folder. The
    // two have to change together, or the recovery tests would look in the wrong place.
    QString StateFolder() const { return Path(QStringLiteral("state/korrinmusic")); }
    // A change as the note buttons make it.
    void Edit(const QString& text = QStringLiteral("G")) { w().EditField2->insertAt(0, text); }
    // Creates the file but no folders: a name such as "songs/a.txt" needs its folder made first.
    // Returns the full path, ready for Load or for chosen_.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString file = Path(name);
        WriteBytes(file, bytes);
        return file;
    }
    // The window with "CDE" from melody.kmus (tempo 100, the second instrument), then changed
    // to "GCDE".
    QString ChangedMelody() {
        const QString file =
            Write(QStringLiteral("melody.kmus"), MelodyBytes(QStringLiteral("CDE"), 100, 2));
        // An empty path tells the caller that loading failed; comparisons against the file's bytes
        // then fail instead of passing by chance.
        if (!files().Load(file)) {
            return {};
        }
        Edit();
        return file;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        korrin::MessageBoxes::Install(&boxes_);
        // Stands in for the real file dialog. It notes the proposed path and hands out the next
        // queued answer; with the queue empty it returns an empty string, which the editor takes
        // as a cancelled dialog.
        EditorFiles::Chooser() = [this](QWidget*, EditorFiles::Dialog, const QString& proposed) {
            proposed_ << proposed;
            return chosen_.isEmpty() ? QString() : chosen_.takeFirst();
        };
    }
    // Both hooks are global and lead back to this object, the dialog hook through its captured
    // this. They are put back before the object goes away.
    void cleanupTestCase() {
        korrin::MessageBoxes::Install(nullptr);
        EditorFiles::Chooser() = &EditorFiles::FileDialog;
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Set for each row because the folder is new each time. Without it recovery copies would
        // land in the state folder of whoever runs the tests, and copies left there could be
        // offered to the editor.
        qputenv("XDG_STATE_HOME", QFile::encodeName(Path(QStringLiteral("state"))));
        // Settings are not kept in the temporary folder, so they would carry over from row to row.
        // Tests that expect no window position or exactly ten recent files depend on this.
        QSettings().clear();
        boxes_.Clear();
        chosen_.clear();
        proposed_.clear();
        MusicWindow::ImportRunner() = nullptr;
        window_ = std::make_unique<MusicWindow>(&output_);
    }
    void cleanup() {
        // The window goes first, while the folder with its files and recovery copies still exists.
        window_.reset();
        // Tests install lambdas that capture their local variables by reference. Those variables
        // are gone once the test function returns, so the runner must not stay behind.
        MusicWindow::ImportRunner() = nullptr;
        dir_.reset();
    }

    // ---- Open and save, byte for byte

    void openSave_roundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("music");
        QTest::addColumn<int>("tempo");      // after opening; the window had 77
        QTest::addColumn<int>("instrument"); // likewise; the window had 10
        // A melody file carries its own tempo and instrument, so these rows expect the values from
        // the file and not the 77 and 10 set in the window beforehand.
        const auto melody = [](const char* row, const QString& music, int tempo, int instrument) {
            QTest::newRow(row) << QStringLiteral("m.kmus") << MelodyBytes(music, tempo, instrument)
                               << music << tempo << instrument;
        };
        // A text file has no header to take settings from: the whole content is music, and the
        // window's 77 and 10 have to survive the opening.
        const auto text = [](const char* row, const char* name, const QString& music) {
            QTest::newRow(row) << QString::fromLatin1(name) << music.toUtf8() << music << 77 << 10;
        };
        melody("melody, Japanese", QStringLiteral("O4 4CDEF「きらきら星」8GAB\nO5 C"), 90, 41);
        melody("melody, lowest bounds", QStringLiteral("C"), 1, 1);
        melody("melody, highest bounds", QStringLiteral("T255 C"), 255, 128);
        melody("melody, empty music", QString(), 130, 1);
        // Mixes control characters, characters of two, three and four UTF-8 bytes and a U+FEFF
        // that is not at the start. The last two big code points take surrogate pairs in a
        // QString, so cutting by QChar would break them.
        melody("melody, binary-ish UTF-8",
               QStringLiteral("\t\x01\x1f\x7f\u00e9\u3042\U0001D11E\U0001F600\u200b\ufeff~"), 60,
               7);
        melody("melody, just under 1 KB on one line", QStringLiteral("4C8D").repeated(250), 130, 1);
        // Qt text documents treat line ends as block breaks and normally lose the difference
        // between CR LF, LF and a lone CR. This row has CR LF twice and a lone CR at the end, and
        // all of them must come back.
        melody("melody, CR LF", QStringLiteral("4C\r\n8D\r\nE\r"), 130, 1);
        // QTextDocument's plain text turns a no-break space into an ordinary one. The field has to
        // give back U+00A0, or saving would change the file.
        melody("melody, no-break space", QStringLiteral("C\u00a0D"), 130, 1);
        // (1 << 20) / 20 gives 52428 repeats. The line is 17 characters but 23 bytes in UTF-8, so
        // the music comes to 1205844 bytes.
        melody("melody, 1 MB", QStringLiteral("O4 4CDEF「星」8GAB\r\n").repeated((1 << 20) / 20),
               150, 3);
        text("text, .txt", "notes.txt", QStringLiteral("T120 O4 CDEFG ドレミ\n"));
        text("text, .mml", "tune.mml", QStringLiteral("O5 8CC GG AA 4G"));
        // Begins with the same word as a melody file's header without being one. It must open as
        // plain text, with its first line kept as music.
        text("text, no extension", "README", QStringLiteral("#korrinmusic-like but not\nC"));
    }
    void openSave_roundTrip() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, music);
        QFETCH(int, tempo);
        QFETCH(int, instrument);
        // Values that differ from what the melody rows carry, so a setting that was not taken over
        // shows up. Row 9 in the list is instrument 10.
        w().TempoSD->setValue(77);
        w().ListBox1->setCurrentRow(9);
        const QString file = Write(name, bytes);
        chosen_ << file;
        boxes_.answers << QStringLiteral("保存しない"); // the tempo and instrument just set
        files().Open();
        QCOMPARE(Text(), music);
        QCOMPARE(w().TempoSD->value(), tempo);
        QCOMPARE(w().ListBox1->currentRow() + 1, instrument);
        QCOMPARE(files().file(), file);
        QVERIFY(!files().modified());
        QCOMPARE(boxes_.warnings, QStringList());

        // The copy gets the melody suffix in every row, so a text source is converted here: it
        // gains the header with the window's current tempo and instrument.
        const QString copy = Path(QStringLiteral("copy.kmus"));
        chosen_ << copy;
        QVERIFY(files().SaveAs());
        const MelodyFile::Contents saved = MelodyFile::Read(PathOf(copy));
        QVERIFY(saved.isMelodyFile);
        QCOMPARE(QByteArray::fromStdString(saved.melody.music), music.toUtf8());
        QCOMPARE(saved.melody.tempo, tempo);
        QCOMPARE(saved.melody.instrument, instrument);
        // Only a source that was a melody file already can match the copy byte for byte. For a
        // text source the header is new, and the decoded values above are the check.
        if (name.endsWith(QStringLiteral(".kmus"))) {
            QCOMPARE(ReadBytes(copy), bytes);
        }
        QCOMPARE(files().file(), copy);
        QCOMPARE(boxes_.warnings, QStringList());
    }

    void save_overwritesTheOpenFile() {
        const QString file = ChangedMelody();
        QVERIFY(files().Save());
        QCOMPARE(ReadBytes(file), MelodyBytes(QStringLiteral("GCDE"), 100, 2));
        QVERIFY(proposed_.isEmpty()); // no dialog for a file that has a name
        QVERIFY(!files().modified());
    }

    // A text file stays a text file for the tools that read it; the format follows the file.
    void save_keepsTheFormatOfTheFile_data() {
        QTest::addColumn<QString>("opened");  // the file opened first
        QTest::addColumn<QString>("savedAs"); // "" for Save, else Save As under this name
        QTest::addColumn<bool>("plain");      // the saved file is the music string alone
        QTest::newRow("text file saved") << "tune.mml"
                                         << "" << true;
        QTest::newRow("text file without a suffix saved") << "README"
                                                          << "" << true;
        // With Save As the new suffix decides: tune.txt saved as tune.kmus gains a header, and
        // tune.kmus saved as tune.txt loses it. With plain Save the format found on opening stays,
        // with or without a suffix.
        QTest::newRow("text file saved as a melody file") << "tune.txt"
                                                          << "tune.kmus" << false;
        QTest::newRow("melody file saved as text") << "tune.kmus"
                                                   << "tune.txt" << true;
        QTest::newRow("melody file saved") << "tune.kmus"
                                           << "" << false;
    }
    void save_keepsTheFormatOfTheFile() {
        QFETCH(QString, opened);
        QFETCH(QString, savedAs);
        QFETCH(bool, plain);
        // The CR LF and the Japanese characters make a changed line end or a wrong encoding
        // visible in the byte comparison.
        const QString music = QStringLiteral("O4 CDE\r\n「星」");
        const QByteArray bytes =
            opened.endsWith(QStringLiteral(".kmus")) ? MelodyBytes(music, 100, 2) : music.toUtf8();
        const QString file = Write(opened, bytes);
        QVERIFY(files().Load(file));
        Edit();
        QString target = file;
        if (savedAs.isEmpty()) {
            QVERIFY(files().Save());
        } else {
            target = Path(savedAs);
            chosen_ << target;
            QVERIFY(files().SaveAs());
        }
        const QString edited = QStringLiteral("G") + music;
        // The raw comparison proves that no header was written. Reading the file back afterwards
        // checks both formats with the same lines.
        if (plain) {
            QCOMPARE(ReadBytes(target), edited.toUtf8());
        }
        const MelodyFile::Contents saved = MelodyFile::Read(PathOf(target));
        QCOMPARE(saved.isMelodyFile, !plain);
        QCOMPARE(QString::fromStdString(saved.melody.music), edited);
        QVERIFY(!files().modified());
    }

    void saveAs_proposesAMelodyFileNextToTheOpenOne() {
        const QString text = Write(QStringLiteral("tune.mml"), "CDE");
        QVERIFY(files().Load(text));
        QVERIFY(!files().SaveAs()); // the dialog is cancelled
        // The suffix is replaced and the folder kept: tune.mml leads to tune.kmus beside it.
        // Proposing tune.mml itself would invite overwriting the text file with another format.
        QCOMPARE(proposed_, QStringList{Path(QStringLiteral("tune.kmus"))});
        QCOMPARE(ReadBytes(text), QByteArray("CDE"));
    }

    void dialogs_startInTheFolderLastUsed() {
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("songs")));
        chosen_ << Write(QStringLiteral("songs/a.txt"), "C");
        files().Open();
        chosen_ << Path(QStringLiteral("songs/b.kmus"));
        files().New();
        Edit();
        QVERIFY(files().Save()); // untitled: Save acts as Save As
        files().New();
        files().Open();
        Edit();
        files().New(); // answered Cancel (no answer queued)
        files().SaveAs();
        const QString songs = Path(QStringLiteral("songs"));
        // One entry per dialog in order: the first Open and the first Save find no folder
        // remembered, the second Open and the last Save As get "songs". The second entry is empty
        // although a file was opened from "songs" before, so the folders for opening and saving
        // are remembered separately.
        QCOMPARE(proposed_, (QStringList{QString(), QString(), songs, songs}));
        QCOMPARE(EditorSettings().LastFolder(EditorSettings::Folder::Save), songs);
    }

    // ---- Title

    void title_namesTheFileAndMarksChanges() {
        const QString untitled = QStringLiteral("Musicコマンドエディタ");
        QCOMPARE(w().windowTitle(), untitled);
        Edit();
        QCOMPARE(w().windowTitle(), untitled + QStringLiteral(" *"));
        // Undo takes the mark away again, as does setting the tempo back to 130 below. Modified
        // therefore means different from the last saved or loaded state, not merely touched since.
        w().History().Undo();
        QCOMPARE(w().windowTitle(), untitled);
        w().TempoSD->setValue(50);
        QCOMPARE(w().windowTitle(), untitled + QStringLiteral(" *"));
        w().TempoSD->setValue(130);
        QCOMPARE(w().windowTitle(), untitled);

        // This answer is not used by the Load that follows, since nothing is unsaved there. It
        // waits in the queue for New at the end, after the last Edit.
        boxes_.answers << QStringLiteral("保存しない");
        const QString file = Write(QStringLiteral("twinkle.kmus"), MelodyBytes({}, 130, 1));
        QVERIFY(files().Load(file));
        const QString named = QStringLiteral("Musicコマンドエディタ - twinkle.kmus");
        QCOMPARE(w().windowTitle(), named);
        w().ListBox1->setCurrentRow(4);
        QCOMPARE(w().windowTitle(), named + QStringLiteral(" *"));
        QVERIFY(files().Save());
        QCOMPARE(w().windowTitle(), named);
        Edit();
        QCOMPARE(w().windowTitle(), named + QStringLiteral(" *"));
        files().New();
        QCOMPARE(w().windowTitle(), untitled);
    }

    // ---- The question before changes are lost

    void unsavedChanges_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        const QStringList paths = {QStringLiteral("close"),        QStringLiteral("quit"),
                                   QStringLiteral("new"),          QStringLiteral("open"),
                                   QStringLiteral("recent"),       QStringLiteral("command line"),
                                   QStringLiteral("drop"),         QStringLiteral("import file"),
                                   QStringLiteral("import button")};
        // Nine paths times three answers give 27 rows. A new path that can lose changes needs a
        // name here and an entry under the same name in the map of the test below.
        for (const QString& path : paths) {
            for (const char* answer : {"キャンセル", "保存しない", "保存"}) {
                QTest::addRow("%s, %s", qPrintable(path), answer)
                    << path << QString::fromUtf8(answer);
            }
        }
    }
    void unsavedChanges() {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        const QString file = ChangedMelody();
        // The file still holds "CDE" while the field shows "GCDE", so the bytes on disk tell a
        // save from a discard.
        const QByteArray before = ReadBytes(file);
        const QString other = Write(QStringLiteral("other.txt"), "ABC");
        const QString midi = Write(QStringLiteral("song.mid"), "MThd");
        bool imported = false;
        // Takes the place of the import dialog and records that the import was reached, which must
        // not happen before the question is answered.
        MusicWindow::ImportRunner() = [&](QWidget*, const QString&, std::int32_t) {
            imported = true;
            return QStringLiteral("FGA@@@@@120@@@@@3");
        };
        bool importDialog = false;
        QTimer closer; // the import button's file dialog, cancelled as soon as it shows
        closer.setInterval(0);
        // A modal file dialog runs its own event loop inside click(), so only a timer can get at
        // it. With interval 0 it fires whenever that loop is idle, and it ignores any modal widget
        // that is not a file dialog.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                importDialog = true;
                dialog->reject();
            }
        });
        korrin::MenuBar1 bar;
        QSignalSpy quitting(&bar, &korrin::MenuBar1::Quitting);
        // Each name maps to an action and a probe: the first starts the path, the second tells
        // whether it went ahead. Only the entry for the current row is run; at() throws for a name
        // that is not in the map.
        const std::map<QString, std::pair<std::function<void()>, std::function<bool()>>> paths = {
            {QStringLiteral("close"), {[&] { w().close(); }, [&] { return !w().isVisible(); }}},
            {QStringLiteral("quit"),
             {[&] { bar.Item(QStringLiteral("FileQuit"))->trigger(); },
              [&] { return !quitting.isEmpty(); }}},
            {QStringLiteral("new"), {[&] { files().New(); }, [&] { return Text().isEmpty(); }}},
            {QStringLiteral("open"),
             {[&] {
                  // Queued inside the action, so that in the rows for other paths no file name is
                  // left over that an unexpected dialog could take.
                  chosen_ << other;
                  files().Open();
              },
              [&] { return Text() == QStringLiteral("ABC"); }}},
            {QStringLiteral("recent"),
             {[&] { files().OpenRecent(other); }, [&] { return Text() == QStringLiteral("ABC"); }}},
            {QStringLiteral("command line"),
             {[&] {
                  w().ImportFileFromArguments({QStringLiteral("korrinmusic"), other});
              },
              [&] { return Text() == QStringLiteral("ABC"); }}},
            {QStringLiteral("drop"), {[&] { w().TakeFile(midi); }, [&] { return imported; }}},
            {QStringLiteral("import file"),
             {[&] { w().ImportFile(midi); }, [&] { return imported; }}},
            {QStringLiteral("import button"),
             {[&] {
                  // Started before the click, because the click does not return until the file
                  // dialog has been closed.
                  closer.start();
                  w().SMFPB->click();
              },
              [&] { return importDialog; }}},
        };
        // The window has to be visible first: the probe for "close" reads isVisible(), and a
        // window never shown would look closed whatever the answer was.
        w().show();
        boxes_.answers << answer;
        paths.at(path).first();
        // Exactly one question: a path that runs through several functions must not ask again on
        // the way.
        QCOMPARE(boxes_.questions.size(), std::size_t{1});
        QCOMPARE(boxes_.questions.front().buttons,
                 (QStringList{QStringLiteral("保存"), QStringLiteral("保存しない"),
                              QStringLiteral("キャンセル")}));
        QVERIFY(boxes_.questions.front().text.contains(QStringLiteral("melody.kmus")));
        const bool proceeded = paths.at(path).second();
        // Cancel has to leave everything alone: the path stops, and the text, the modified state,
        // the window and the bytes on disk are as before.
        if (answer == QStringLiteral("キャンセル")) {
            QVERIFY(!proceeded);
            QCOMPARE(Text(), QStringLiteral("GCDE"));
            QVERIFY(files().modified());
            QVERIFY(w().isVisible());
            QCOMPARE(ReadBytes(file), before);
        } else {
            QVERIFY(proceeded);
            // Only closing and quitting take the window away. The other paths replace the melody
            // in a window that stays open.
            QCOMPARE(w().isVisible(),
                     path != QStringLiteral("close") && path != QStringLiteral("quit"));
            QCOMPARE(ReadBytes(file), answer == QStringLiteral("保存")
                                          ? MelodyBytes(QStringLiteral("GCDE"), 100, 2)
                                          : before);
        }
        QCOMPARE(boxes_.warnings, QStringList());
    }

    void unsavedChanges_untitledSaveAsksForAName() {
        Edit();
        boxes_.answers << QStringLiteral("保存");
        files().New(); // the name dialog is cancelled: nothing is lost
        QCOMPARE(proposed_.size(), 1);
        QVERIFY(!Text().isEmpty());
        QVERIFY(files().modified());
        const QString file = Path(QStringLiteral("named.kmus"));
        boxes_.answers << QStringLiteral("保存");
        chosen_ << file;
        // Taken before New empties the field, to compare with the saved file afterwards.
        const QString changed = Text();
        files().New();
        QVERIFY(Text().isEmpty());
        QCOMPARE(QString::fromStdString(MelodyFile::Read(PathOf(file)).melody.music), changed);
    }

    void unsavedChanges_noQuestionWithoutChanges() {
        const QString other = Write(QStringLiteral("other.txt"), "ABC");
        files().OpenAsking(other);
        files().New();
        w().show();
        QVERIFY(w().close());
        // A wrongly asked question would also be answered Cancel, as no answer is queued; the
        // close above would then fail too.
        QCOMPARE(boxes_.questions.size(), std::size_t{0});
    }

    // ---- Files named on the command line or dropped

    void takeFile_importsMidiAndOpensTheRest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("imported");
        // The length is given because the bytes contain zeros, where a plain C string would end.
        // The suffix .dat says nothing, so the first four bytes alone have to decide.
        QTest::newRow("MIDI by its first bytes")
            << "song.dat" << QByteArray("MThd\0\0\0\6", 8) << true;
        // Here the content is ordinary music text, so only the suffix can lead to the import. The
        // mixed spellings show that its case does not matter.
        for (const char* name : {"a.mid", "b.MIDI", "c.smf", "d.Kar"}) {
            QTest::addRow("MIDI by extension %s", name) << name << QByteArray("CDE") << true;
        }
        QTest::newRow("melody file")
            << "m.kmus" << MelodyBytes(QStringLiteral("CDE"), 100, 2) << false;
        QTest::newRow("text file") << "t.txt" << QByteArray("CDE") << false;
        // The counterpart to the suffix rows: the marker at the start of the content counts in its
        // exact case only.
        QTest::newRow("text starting like MIDI in lower case")
            << "u.txt" << QByteArray("mthdCDE") << false;
    }
    void takeFile_importsMidiAndOpensTheRest() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, imported);
        QString importedFile;
        MusicWindow::ImportRunner() = [&](QWidget*, const QString& file, std::int32_t) {
            importedFile = file;
            return QString();
        };
        const QString file = Write(name, bytes);
        w().ImportFileFromArguments({QStringLiteral("korrinmusic"), file});
        QCOMPARE(importedFile, imported ? file : QString());
        // An import does not make the MIDI file the open file. Otherwise Save would write a melody
        // over it.
        QCOMPARE(files().file(), imported ? QString() : file);
        if (!imported) {
            const std::string music = MelodyFile::Decode(bytes.toStdString(), "").melody.music;
            QCOMPARE(Text(), QString::fromStdString(music));
        }
    }

    // ---- Recently used files

    void recentFiles_keepsTheLastTenAndDropsMissingOnes() {
        QStringList opened;
        for (int i = 0; i < 12; ++i) {
            opened.prepend(Write(QStringLiteral("f%1.txt").arg(i), "C"));
            QVERIFY(files().Load(opened.front()));
        }
        // Twelve files were opened, newest first: f11 down to f2 stay, and f1 and f0 drop out.
        QCOMPARE(EditorSettings().RecentFiles(), opened.mid(0, 10));
        // Index 5 is f6. Opening it again moves it to the front instead of listing it twice,
        // giving f6, f11, f10, f9, f8, f7, f5 and so on, still ten entries.
        QVERIFY(files().Load(opened.at(5)));
        opened.move(5, 0);
        QCOMPARE(EditorSettings().RecentFiles(), opened.mid(0, 10));

        korrin::MenuBar1 bar;
        QSignalSpy quitting(&bar, &korrin::MenuBar1::Quitting);
        bar.FillRecentMenu();
        QSignalSpy chosen(&bar, &korrin::MenuBar1::RecentFileChosen);
        QList<QAction*> entries = bar.RecentMenu()->actions();
        QCOMPARE(entries.size(), 10);
        // The full path is in the action's data, so the choice does not depend on how the caption
        // is written.
        QCOMPARE(entries.at(1)->data().toString(), opened.at(1));
        entries.at(1)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.front().front().toString(), opened.at(1));

        const QString gone = opened.at(2);
        QVERIFY(QFile::remove(gone));
        Edit();
        files().OpenRecent(gone);
        // The missing file is noticed before the question about unsaved changes: nobody has to
        // decide about the melody for a file that cannot be opened anyway.
        QCOMPARE(boxes_.questions.size(), std::size_t{0});
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY(boxes_.warnings.front().contains(QDir::toNativeSeparators(gone)));
        QVERIFY(!EditorSettings().RecentFiles().contains(gone));
        QCOMPARE(EditorSettings().RecentFiles().size(), 9);
        QVERIFY(files().modified()); // the melody stays as it was
    }

    // ---- Messages while opening and saving

    void open_messages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "<none>": no such file
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("music"); // what the field shows afterwards
        const QString unchanged = QStringLiteral("<unchanged>");
        // The literal is split because \xffE would be read as one hex number. The bytes are C, D,
        // FF, E, C3: two are invalid, the first of them is byte 3, and each becomes one U+FFFD.
        QTest::newRow("invalid UTF-8")
            << "bad.txt"
            << QByteArray("CD\xff"
                          "E\xc3")
            << QStringList{"2 バイト", "3 バイト目", "U+FFFD", "置き換わります"}
            << QStringLiteral("CD\ufffdE\ufffd");
        // Bad settings do not stop the opening: the music still appears, and a single message
        // names both the tempo above 255 and the instrument that is no number.
        QTest::newRow("tempo and instrument out of range")
            << "range.kmus" << QByteArray("#korrinmusic 1 tempo=999 instrument=abc\nC")
            << QStringList{"TEMPOの値が範囲の外", "255", "楽器の値が数ではない"}
            << QStringLiteral("C");
        QTest::newRow("no tempo") << "notempo.kmus" << QByteArray("#korrinmusic 1 instrument=5\nC")
                                  << QStringList{"TEMPOの指定がない", "130"} << QStringLiteral("C");
        QTest::newRow("missing file")
            << "missing.kmus" << QByteArray("<none>")
            << QStringList{"開けませんでした", "見つかりません"} << unchanged;
        // Opening a FIFO for reading blocks until someone writes to it. The kind of file has to be
        // checked first, or the editor, and this test with it, would hang.
        QTest::newRow("a FIFO, which is never read")
            << "pipe" << QByteArray("<fifo>") << QStringList{"ふつうのファイルではありません"}
            << unchanged;
        // A version the editor does not know is refused as a whole, and the field keeps its text.
        QTest::newRow("newer format")
            << "new.kmus" << QByteArray("#korrinmusic 2 tempo=9\nC")
            << QStringList{"開けませんでした", "知らない形式"} << unchanged;
    }
    void open_messages() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, told);
        QFETCH(QString, music);
        QString file = Path(name);
        if (bytes == "<fifo>") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (bytes != "<none>") {
            file = Write(name, bytes);
        }
        const QString before = Text();
        w().TakeFile(file); // as a drop hands it over
        QCOMPARE(Text(), music == QStringLiteral("<unchanged>") ? before : music);
        // One message per file, even when several things are wrong with it.
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY(boxes_.warnings.front().contains(QDir::toNativeSeparators(file)));
        for (const QString& part : told) {
            QVERIFY2(boxes_.warnings.front().contains(part), qPrintable(boxes_.warnings.front()));
        }
    }

    void open_invalidUtf8KeepsTheBytesUntilSaved() {
        const QString file = Write(QStringLiteral("bad.txt"), "C\xff");
        QVERIFY(files().Load(file));
        QCOMPARE(ReadBytes(file), QByteArray("C\xff")); // opening changes nothing on disk
        QVERIFY(files().Save());
        // Saving is the moment the loss becomes real: the single byte FF is now the three bytes EF
        // BF BD of U+FFFD.
        QCOMPARE(QByteArray::fromStdString(MelodyFile::Read(PathOf(file)).melody.music),
                 QByteArray("C\xef\xbf\xbd"));
    }

    void save_failureNamesTheFileAndKeepsTheOldOne_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "ro.kmus"
                                        << "読み取り専用";
        QTest::newRow("missing folder") << "no/such/folder/x.kmus"
                                        << "フォルダが見つかりません";
        QTest::newRow("a folder") << "folder.kmus"
                                  << "同じ名前のフォルダ";
    }
    void save_failureNamesTheFileAndKeepsTheOldOne() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QByteArray old = MelodyBytes(QStringLiteral("OLD"), 130, 1);
        // All obstacles are set up in every row and the target picks one of them. "no/such/folder"
        // is never created, which is the obstacle in that row.
        const QString readOnly = Write(QStringLiteral("ro.kmus"), old);
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.kmus")));
        Edit();
        chosen_ << Path(target);
        QVERIFY(!files().SaveAs());
        QCOMPARE(boxes_.warnings.size(), 1);
        const QString told = boxes_.warnings.front();
        QVERIFY2(told.contains(QDir::toNativeSeparators(Path(target))), qPrintable(told));
        QVERIFY2(told.contains(reason), qPrintable(told));
        QVERIFY(told.contains(QStringLiteral("元のファイルはそのまま")));
        QCOMPARE(ReadBytes(readOnly), old);
        // A failed save changes no state: the melody still counts as unsaved, and the name that
        // did not work is not taken over, so the window stays untitled.
        QVERIFY(files().modified());
        QVERIFY(w().windowTitle().endsWith(QStringLiteral(" *")));
        QCOMPARE(files().file(), QString());
    }

    void close_remembersTheWindowPosition() {
        QVERIFY(!EditorSettings().WindowPosition());
        w().move(123, 77);
        w().show();
        QVERIFY(w().close());
        // Compared with the actual position rather than 123, 77, since the platform may place a
        // window differently from what was asked.
        QCOMPARE(EditorSettings().WindowPosition(), std::optional<QPoint>(w().pos()));
    }

    // ---- Recovery copy

    void recovery_copyWhileChangesAreUnsaved() {
        const QString file = ChangedMelody();
        const korrin::RecoveryCopy& recovery = files().Recovery();
        // The edit in ChangedMelody started the timer. It is single-shot with 10'000 ms, so the
        // test can look at the folder before any copy exists and then trigger the copy itself.
        QVERIFY(recovery.timer().isActive());
        QVERIFY(recovery.timer().isSingleShot());
        QCOMPARE(recovery.timer().interval(), 10'000);
        QCOMPARE(CopiesIn(StateFolder()), QStringList());

        files().Recovery().SaveIfModified(); // what the timer does when it fires
        const QStringList copies = CopiesIn(StateFolder());
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(StateFolder()).filePath(copies.front());
        MelodyFile::Contents saved = MelodyFile::Read(PathOf(copy));
        QCOMPARE(saved.melody.music, std::string("GCDE"));
        QCOMPARE(saved.melody.tempo, 100);
        QCOMPARE(saved.melody.instrument, 2);
        // The copy remembers which file it belongs to in a percent-encoded header value. Restoring
        // needs it to give the melody its name back.
        QCOMPARE(RecoveryStore::PercentDecode(saved.header.at("source")), file.toStdString());

        Edit(QStringLiteral("A")); // Play writes at once, without waiting for the timer
        w().PushButton1_Action();
        // The same button plays and stops, so the second call ends what the first began.
        w().PushButton1_Action();
        // Read from the same path as before: a later copy replaces the earlier one instead of
        // adding a file.
        saved = MelodyFile::Read(PathOf(copy));
        QCOMPARE(saved.melody.music, std::string("AGCDE"));

        QVERIFY(files().Save());
        QCOMPARE(CopiesIn(StateFolder()), QStringList());
    }

    void recovery_normalEndRemovesTheCopy_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("saved") << "保存";
        QTest::newRow("discarded") << "保存しない";
    }
    void recovery_normalEndRemovesTheCopy() {
        QFETCH(QString, answer);
        ChangedMelody();
        files().Recovery().SaveIfModified();
        // Makes sure a copy exists first; otherwise the empty folder at the end would prove
        // nothing.
        QCOMPARE(CopiesIn(StateFolder()).size(), 1);
        boxes_.answers << answer;
        w().show();
        QVERIFY(w().close());
        QCOMPARE(CopiesIn(StateFolder()), QStringList());
    }

    void recovery_offeredAtStart_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("restore") << "復元";
        QTest::newRow("discard") << "破棄";
    }
    void recovery_offeredAtStart() {
        QFETCH(QString, answer);
        const QString source = Path(QStringLiteral("twinkle.kmus"));
        const QString music = QStringLiteral("O5 CDE「ミ」\nG");
        {
            RecoveryStore left(RecoveryStore::DefaultDirectory());
            left.Save(Melody{music.toStdString(), 200, 20}, source.toStdString());
        } // its editor is gone: the copy stays behind
        // Once its store is gone, a copy counts as an orphan, and orphans are what OfferRecovery
        // looks for.
        QCOMPARE(RecoveryStore::FindOrphans(RecoveryStore::DefaultDirectory()).size(),
                 std::size_t{1});
        const QString before = Text();
        boxes_.answers << answer;
        files().OfferRecovery();
        QCOMPARE(boxes_.questions.size(), std::size_t{1});
        QCOMPARE(boxes_.questions.front().buttons,
                 (QStringList{QStringLiteral("復元"), QStringLiteral("破棄")}));
        QVERIFY(boxes_.questions.front().text.contains(QStringLiteral("twinkle.kmus")));
        // Holds for both answers: a discarded copy is deleted, and a restored melody is covered by
        // this editor's own copy. Neither is offered a second time.
        QVERIFY(RecoveryStore::FindOrphans(RecoveryStore::DefaultDirectory()).empty());
        if (answer == QStringLiteral("復元")) {
            QCOMPARE(Text(), music);
            QCOMPARE(w().TempoSD->value(), 200);
            QCOMPARE(w().ListBox1->currentRow(), 19);
            // The restored melody takes its old file name but counts as modified, because that
            // file does not hold this text. Here it does not even exist until Save writes it.
            QCOMPARE(files().file(), source);
            QVERIFY(files().modified());
            QCOMPARE(w().windowTitle(), QStringLiteral("Musicコマンドエディタ - twinkle.kmus *"));
            QCOMPARE(CopiesIn(StateFolder()).size(), 1); // now this editor's copy
            QVERIFY(files().Save());
            QCOMPARE(ReadBytes(source), MelodyBytes(music, 200, 20));
            QCOMPARE(CopiesIn(StateFolder()), QStringList());
        } else {
            QCOMPARE(Text(), before);
            QVERIFY(!files().modified());
            QCOMPARE(CopiesIn(StateFolder()), QStringList());
        }
        QCOMPARE(boxes_.warnings, QStringList());
    }

    void recovery_failedCopyIsToldOnce() {
        Edit();
        // The first copy has to succeed, so that the failures below come from a folder that
        // vanished and not from one that was never there.
        files().Recovery().SaveIfModified();
        QCOMPARE(CopiesIn(StateFolder()).size(), 1);
        // The folder goes away under the running editor; a file takes its name.
        QVERIFY(QDir(StateFolder()).removeRecursively());
        WriteBytes(StateFolder(), "in the way");
        // Three changes and three failed attempts lead to one message. Telling it each time would
        // interrupt the user at every copy.
        for (int i = 0; i < 3; ++i) {
            Edit();
            files().Recovery().SaveIfModified();
        }
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY2(boxes_.warnings.front().contains(StateFolder()),
                 qPrintable(boxes_.warnings.front()));
    }

    void recovery_unavailableFolderIsToldOnce() {
        const QString blocker = Write(QStringLiteral("blocker"), "a file, not a folder");
        // A folder cannot be created below a regular file, so no copy can ever be written. The
        // window is built already, so this relies on the state folder being looked up later than
        // that.
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
        Edit();
        files().Recovery().SaveIfModified();
        Edit();
        w().PushButton1_Action();
        w().PushButton1_Action();
        files().Recovery().SaveIfModified();
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY2(boxes_.warnings.front().contains(blocker), qPrintable(boxes_.warnings.front()));
        Edit(); // editing goes on
        // The three edits each put a G at the front, so none of them was lost to the failing
        // copies. An ordinary Save still works as well.
        QVERIFY(Text().startsWith(QStringLiteral("GGG")));
        chosen_ << Path(QStringLiteral("saved.kmus"));
        QVERIFY(files().Save());
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(EditorFilesTest)
#include "EditorFilesTest.moc"
