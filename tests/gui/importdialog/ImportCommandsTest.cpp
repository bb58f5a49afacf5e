// The editor's side of the import: Import SMF through the open-file dialog and the import
// dialog, MIDI files dropped on the editor, and Apply into a registered code window.
#include "ImportFixtures.h"
#include "RecordingOutput.h"
#include "common/Module1.h"
#include "editor/InstrumentList.h"
#include "editor/MidiFileDrop.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "importdialog/ZanMidiWindow.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <memory>

using korrin::MusicBox;
using korrin::MusicWindow;
using korrin::ZanMidiWindow;
using namespace korrin::test;

namespace {

// The first example with its program change set to `program`, or none when negative.
Bytes ExampleWithProgram(int program) {
    // Ticks count from the start of the track. At 480 ticks a quarter, note 60 lasts 480 ticks and
    // note 62 lasts 720 - 480 = 240, a quarter and an eighth, which the tests read back as 4O3C8D.
    TrackEvents notes;
    if (program >= 0) {
        notes.at(0, {0xC0, static_cast<std::uint8_t>(program)});
    }
    notes.at(0, {0x90, 60, 100}).at(480, {0x80, 60, 0}).at(480, {0x90, 62, 100});
    notes.at(720, {0x80, 62, 0});
    // Format 1 with two tracks: the tempo stands alone in track 0 and the notes are in track 1,
    // which the dialog converts by default. 0x0927C0 is 600,000 microseconds a quarter, and
    // 60,000,000 / 600,000 gives the 100.
    return SmfBuilder()
        .header(1, 480, 2)
        .track(TrackEvents().meta(0, 0x51, {0x09, 0x27, 0xC0}).end()) // 100 BPM
        .track(notes.end())
        .bytes();
}

// Drops `file` on `target` as a file manager would, and tells whether it was taken.
bool DropFile(QWidget* target, const QString& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The path travels as plain text too. A text field left to its own drop handling would paste
    // it, and the expected texts of the drop tests would then not match.
    data.setText(file);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the accepted flag is final when it returns. A target that
    // refuses the enter gets no drop, as in a real drag.
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

// Gives each test its own editor window. The message-box recorder and the import hook are
// installed once for the whole program, and the global list of code windows is put back by
// cleanup().
class ImportCommandsTest : public QObject {
    Q_OBJECT

private:
    // The window is built on a pointer to this output, so the output is declared ahead of window_
    // and destroyed after it.
    RecordingOutput output_;
    RecordingMessageBoxes boxes_;
    FixtureDir fixtures_;
    std::unique_ptr<MusicWindow> window_;

    MusicWindow& w() { return *window_; }
    QString Text() { return w().EditField2->toPlainText(); }

    // Clicks Import SMF, picks `file` in the open-file dialog and leaves the import dialog
    // with `close`.
    void ImportThroughButton(const QString& file, std::function<void(ZanMidiWindow*)> close) {
        // Both steps are queued before the click, because the click runs the two modal dialogs in
        // nested event loops and returns when they are closed. The steps cannot be mixed up:
        // WhenModal checks the dialog's type, so the second keeps polling while the file dialog is
        // in front.
        WhenModal<QFileDialog>([file](QFileDialog* dialog) { ChooseFile(dialog, file); });
        WhenModal<ZanMidiWindow>(std::move(close));
        w().SMFPB->click();
    }

private slots:
    void initTestCase() {
        korrin::MessageBoxes::Install(&boxes_);
        korrin::InitModule1();
        ZanMidiWindow::InstallAsEditorImport();
    }
    void cleanupTestCase() {
        // The recorder is a member of this object, so the global pointer to it has to be dropped
        // before the object goes.
        korrin::MessageBoxes::Install(nullptr);
        MusicWindow::ImportRunner() = nullptr;
    }
    void init() {
        boxes_.clear();
        window_ = std::make_unique<MusicWindow>(&output_);
    }
    void cleanup() {
        window_.reset();
        // Leaves one empty entry: the apply tests write to front(), which needs an element, and a
        // code window of one test must not reach the next.
        korrin::gCodeWinRef.assign(1, QPointer<QWidget>());
    }

    // ---- Import SMF

    void importSmf_takesOverTheResult_data() {
        QTest::addColumn<int>("program");
        QTest::addColumn<int>("rowBefore");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("program 5 selects row 5") << 5 << 0 << 5;
        // Starts on row 3 so that choosing row 0 is a visible change. Program 0 is a real
        // instrument and must not be taken for "no program".
        QTest::newRow("program 0 selects row 0") << 0 << 3 << 0;
        // -1 makes ExampleWithProgram leave the program change out. Row 3 tells a kept row from
        // one reset to 0.
        QTest::newRow("no program keeps the row") << -1 << 3 << 3;
    }
    void importSmf_takesOverTheResult() {
        QFETCH(int, program);
        QFETCH(int, rowBefore);
        QFETCH(int, rowAfter);
        w().ListBox1->setCurrentRow(rowBefore);
        const QString file =
            fixtures_.Write(QStringLiteral("example.mid"), ExampleWithProgram(program));
        ImportThroughButton(file, [](ZanMidiWindow* dialog) { dialog->ConvPB->click(); });
        QCOMPARE(Text(), QStringLiteral("4O3C8D"));
        // The slider holds a TEMPO value and not a BPM, so the file's 100 BPM is converted before
        // comparing.
        QCOMPARE(w().TempoSD->value(), MusicBox::CalcBPM2TEMPO(100));
        QCOMPARE(w().ListBox1->currentRow(), rowAfter);
        // The dialog may outlive the click that closed it, so its end is awaited with the event
        // loop running.
        QTRY_VERIFY(ZanMidiWindow::Existing() == nullptr);
    }

    void importSmf_handsOverTheEditorsMapping() {
        // Row 1 stands for a factor of 2. The quarter becomes a half and the eighth a quarter
        // (4O3C8D turns into 2O3C4D), and the BPM doubles from 100 to 200, so the tune keeps its
        // speed.
        w().NoteLenPM->setCurrentIndex(1);
        QCOMPARE(w().Model().noteLen(), 2);
        const QString file = fixtures_.Write(QStringLiteral("example.mid"), ExampleWithProgram(5));
        ImportThroughButton(file, [](ZanMidiWindow* dialog) { dialog->ConvPB->click(); });
        QCOMPARE(Text(), QStringLiteral("2O3C4D"));
        QCOMPARE(w().TempoSD->value(), MusicBox::CalcBPM2TEMPO(200));
    }

    void importSmf_cancelLeavesTheEditorUnchanged() {
        w().ListBox1->setCurrentRow(3);
        const QString text = Text();
        const int tempo = w().TempoSD->value();
        const QString file = fixtures_.Write(QStringLiteral("example.mid"), ExampleWithProgram(5));
        ImportThroughButton(file, [](ZanMidiWindow* dialog) {
            // A finished conversion is at hand before Cancel, so the unchanged editor below is due
            // to the cancelling and not to an empty result.
            QCOMPARE(dialog->KestoMusicEF->toPlainText(), QStringLiteral("4O3C8D"));
            dialog->CancelPB->click();
        });
        QCOMPARE(Text(), text);
        QCOMPARE(w().TempoSD->value(), tempo);
        QCOMPARE(w().ListBox1->currentRow(), 3);
    }

    void importSmf_cancelledFileDialogChangesNothing() {
        const QString text = Text();
        WhenModal<QFileDialog>([](QFileDialog* dialog) {
            QVERIFY(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.midi")));
            dialog->reject();
        });
        w().SMFPB->click();
        QCOMPARE(Text(), text);
        QVERIFY(ZanMidiWindow::Existing() == nullptr);
    }

    // ---- Dropping files on the editor

    void drop_midiFileImports_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onField");
        QTest::newRow("on the window") << "drop.mid" << false;
        QTest::newRow("on the music-string field") << "drop.mid" << true;
        // The extension has to be matched without regard to case.
        QTest::newRow("upper-case .MIDI") << "DROP.MIDI" << true;
    }
    void drop_midiFileImports() {
        QFETCH(QString, name);
        QFETCH(bool, onField);
        const QString file = fixtures_.Write(name, ExampleWithProgram(5));
        WhenModal<ZanMidiWindow>([](ZanMidiWindow* dialog) { dialog->ConvPB->click(); });
        // A text edit receives its drops on the viewport, not on the frame around it. The cast
        // gives both branches one pointer type.
        QWidget* target = onField ? w().EditField2->viewport() : static_cast<QWidget*>(&w());
        QVERIFY(DropFile(target, file));
        // The import may still be running when the drop has been answered, so the text is awaited.
        QTRY_COMPARE(Text(), QStringLiteral("4O3C8D"));
        QCOMPARE(w().ListBox1->currentRow(), 5);
    }

    void commandLine_midiFileImports() {
        const QString file = fixtures_.Write(QStringLiteral("opened.mid"), ExampleWithProgram(5));
        WhenModal<ZanMidiWindow>([](ZanMidiWindow* dialog) { dialog->ConvPB->click(); });
        // The first argument is the program's own name, the second the file. The call returns with
        // the import finished, so the text is compared directly.
        w().ImportFileFromArguments({QStringLiteral("korrinmusic"), file});
        QCOMPARE(Text(), QStringLiteral("4O3C8D"));
        QCOMPARE(w().ListBox1->currentRow(), 5);
    }

    void commandLine_withoutAFileChangesNothing() {
        const QString text = Text();
        // Four cases in turn: no argument, an empty one, a path that does not exist and a
        // directory. No closing step is queued, since none of them may open the dialog.
        w().ImportFileFromArguments({QStringLiteral("korrinmusic")});
        w().ImportFileFromArguments({QStringLiteral("korrinmusic"), QStringLiteral("")});
        w().ImportFileFromArguments(
            {QStringLiteral("korrinmusic"), QStringLiteral("/nonexistent.mid")});
        w().ImportFileFromArguments({QStringLiteral("korrinmusic"), QDir::tempPath()});
        QCOMPARE(Text(), text);
        QVERIFY(ZanMidiWindow::Existing() == nullptr);
    }

    // Any other file is opened as the melody, on the field too (no path pasted).
    void drop_otherFilesOpenWithoutImport_data() {
        QTest::addColumn<bool>("onField");
        QTest::newRow("on the window") << false;
        QTest::newRow("on the music-string field") << true;
    }
    void drop_otherFilesOpenWithoutImport() {
        QFETCH(bool, onField);
        const QString file = fixtures_.Write(QStringLiteral("notes.txt"), {'C', 'D'});
        QWidget* target = onField ? w().EditField2->viewport() : static_cast<QWidget*>(&w());
        QVERIFY(DropFile(target, file));
        QTRY_COMPARE(Text(), QStringLiteral("CD"));
        QVERIFY(ZanMidiWindow::Existing() == nullptr);
    }

    void midiFileIn_picksTheFirstLocalMidiFile() {
        QMimeData data;
        // The web address is not a local file and readme.txt has another extension, so b.Mid is
        // the first match, ahead of c.mid. Neither file is created here: the choice rests on the
        // URLs.
        data.setUrls({QUrl(QStringLiteral("https://example.org/a.mid")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/readme.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/b.Mid")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/c.mid"))});
        QCOMPARE(korrin::MidiFileDrop::MidiFileIn(&data), QStringLiteral("/tmp/b.Mid"));
        QCOMPARE(korrin::MidiFileDrop::MidiFileIn(nullptr), QString());
    }

    // ---- Apply into a registered code window

    void apply_insertsTheStatementsAtTheCaret_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("after");
        const QString statement = QStringLiteral("TEMPO 130MUSIC \"4CDEO5C\"");
        QTest::newRow("caret at 0") << "x = 1\ny = 2" << 0 << statement + "x = 1\ny = 2";
        // The text is 5 + 1 + 5 = 11 characters long, the line break counted as one, so 11 is the
        // position behind its last character.
        QTest::newRow("caret at the end") << "x = 1\ny = 2" << 11 << "x = 1\ny = 2" + statement;
        QTest::newRow("empty field") << "" << 0 << statement;
    }
    void apply_insertsTheStatementsAtTheCaret() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, after);
        QWidget codeWindow;
        auto* dataField = new QPlainTextEdit(before, &codeWindow);
        // Apply finds its target by this object name; apply_withoutDataFieldChangesNothing covers
        // a window whose field is named otherwise.
        dataField->setObjectName(QStringLiteral("DataEF"));
        QTextCursor cursor = dataField->textCursor();
        cursor.setPosition(caret);
        dataField->setTextCursor(cursor);
        korrin::gCodeWinRef.front() = &codeWindow;
        // Line breaks of every kind and blanks are left out of the quoted string.
        w().EditField2->setPlainText(QStringLiteral("4C D\nE \r\nO5 C"));
        // Read back from the field and not taken from the literal, because the text edit turns
        // \r\n into a plain line break.
        const QString music = Text();
        w().ApplyPB_Action();
        QCOMPARE(dataField->toPlainText(), after);
        // The caret ends behind the inserted 24 characters, at 11 + 24 = 35 in the second row.
        QCOMPARE(dataField->textCursor().position(),
                 caret + static_cast<int>(QStringLiteral("TEMPO 130MUSIC \"4CDEO5C\"").size()));
        QCOMPARE(Text(), music); // the editor keeps its text
    }

    void apply_withoutDataFieldChangesNothing() {
        QWidget codeWindow;
        auto* other = new QPlainTextEdit(QStringLiteral("keep"), &codeWindow);
        other->setObjectName(QStringLiteral("OtherEF"));
        korrin::gCodeWinRef.front() = &codeWindow;
        w().ApplyPB_Action();
        QCOMPARE(other->toPlainText(), QStringLiteral("keep"));
    }
};

QTEST_MAIN(ImportCommandsTest)
#include "ImportCommandsTest.moc"
