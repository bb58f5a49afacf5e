// The editor window driven through its real widgets: layout, note entry, keyboard insertion,
// tempo feedback loops, Play/Stop/DonePlaying, instruments and closing during playback.
#include "editor/MusicWindow.h"

#include "AnsweringMessageBoxes.h"
#include "FakeClockOutput.h"
#include "RecordingOutput.h"
#include "app/MenuBar1.h"
#include "editor/BevelButton.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/NoteAudition.h"
#include "editor/PianoKeyboard.h"
#include "editor/ShapeWidget.h"
#include "editor/UpDownArrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>

using korrin::MusicWindow;
using korrin::test::FakeClockOutput;
using korrin::test::RecordingOutput;
using Kind = RecordingOutput::Kind;

// Playback runs on its own thread, so tests wait with waitIdle(), WaitUntilEnded() or PlayOut()
// before they judge the events it sent. What that thread and the parse worker report back reaches
// the window through the event loop. Several tests hold the loop back on purpose to look at the
// state between an event and its delivery.
class MusicWindowTest : public QObject {
    Q_OBJECT

private:
    // Playbacks run on a clock the test moves: every step is handed over at once, and
    // performed when the clock reaches it.
    static constexpr double kEveryStepAtOnce = 1e12;
    // In milliseconds, about eleven days: beyond the end of the melodies played here, yet well
    // below kEveryStepAtOnce.
    static constexpr double kPastAnyEnd = 1e9;
    // Declared before the window because the window holds a plain pointer to it: members are
    // destroyed in reverse order, so the output outlives the window here as well as in cleanup().
    std::unique_ptr<FakeClockOutput> output_;
    std::unique_ptr<MusicWindow> window_;
    // The position EndPlayback() has reached. Tests that call setClock() or advanceTo() themselves
    // do not change it.
    double clockMs_ = 0.0;
    // Closing a changed melody asks first; these tests drop their changes.
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("保存しない")};

    MusicWindow& w() { return *window_; }
    QString Text() { return w().EditField2->toPlainText(); }
    void SetField(const QString& text, int caret) {
        // The text goes in first, because the caret offset counts characters of the new text.
        w().EditField2->setPlainText(text);
        w().EditField2->setCaretOffset(caret);
    }
    int Caret() { return w().EditField2->textCursor().position; }
    // Lists the MIDI numbers of the note-ons in the order they were sent, counted from the last
    // clear() of the output. Program changes and note-offs are left out.
    std::vector<int> NotesStarted() {
        std::vector<int> started;
        for (const auto& event : output_->events()) {
            if (event.kind == Kind::NoteOn) {
                started.push_back(event.value);
            }
        }
        return started;
    }
    // Moves the clock past the end of the running playback and waits for its thread to
    // finish, without running the event loop: its DonePlaying is then queued.
    void EndPlayback() {
        // The clock moves on with each call, to 1e9 and then to 2e9, so a second playback in the
        // same test is passed as well.
        clockMs_ += kPastAnyEnd;
        output_->setClock(clockMs_);
        w().kestoNotePlayer.WaitUntilEnded();
    }
    // Lets the playback asked for play to its end: first its parse (made on the worker for
    // long texts) arrives, then the clock passes the end and its DonePlaying is delivered.
    void PlayOut() {
        // The macro leaves the enclosing function with a bare return when it fails. Inside the
        // lambda a timeout is recorded as a failure, and the helper still goes on to end what is
        // playing.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!w().playWaitsForParse(), 10000); }();
        EndPlayback();
        QCoreApplication::processEvents();
    }
    // Plays the field to its end and returns the notes it started.
    std::vector<int> PlayToTheEnd() {
        // Drops the events of earlier playbacks, so that the result holds this playback's notes
        // alone.
        output_->clear();
        w().PushButton1_Action();
        PlayOut();
        // The lambda is needed for the macro's bare return, which would not compile in a function
        // that returns a vector.
        [&] { QCOMPARE(w().PushButton1->text(), kPlay); }();
        return NotesStarted();
    }
    static const QString kPlay;
    static const QString kStop;

private slots:
    // Installed once for the whole run. The pointer refers to a member of this object, so it is
    // taken out again before the object goes away.
    void initTestCase() { korrin::MessageBoxes::Install(&boxes_); }
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }
    void init() {
        // The test object is shared by all tests, so the clock position of the test before has to
        // be put back to match the new output.
        clockMs_ = 0.0;
        // The output has to exist first, since the window takes its address and sends a program
        // change to it on opening.
        output_ = std::make_unique<FakeClockOutput>(kEveryStepAtOnce, 0.0);
        window_ = std::make_unique<MusicWindow>(output_.get());
    }
    void cleanup() {
        // The window goes first, because stopping its playback can still send a note-off to the
        // output. For tests that released the window, this reset does nothing.
        window_.reset();
        output_.reset();
    }

    // ---- The window and its controls

    void window_attributes() {
        QCOMPARE(w().windowTitle(), QStringLiteral("Musicコマンドエディタ"));
        QCOMPARE(w().content()->size(), QSize(700, 335));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        // Equal minimum and maximum sizes are what makes the window impossible to resize.
        QCOMPARE(w().minimumSize(), w().maximumSize());
        QVERIFY(!(w().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w().windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    void controls_positions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Rectangle2") << "Rectangle2" << QRect(0, 211, 700, 12);
        // Rows with a negative top lie wholly above the content's edge: this label ends at -52 +
        // 16 = -36. The NoteSpeed field and the NoteLenPM menu are out of sight in the same way
        // but stay in use: Play takes its speed from the one, and the note length follows the
        // other.
        QTest::newRow("StaticText1") << "StaticText1" << QRect(-7, -52, 51, 16);
        QTest::newRow("NoteSpeed") << "NoteSpeed" << QRect(47, -57, 45, 22);
        QTest::newRow("PushButton1") << "PushButton1" << QRect(613, 181, 70, 20);
        QTest::newRow("StaticText2") << "StaticText2" << QRect(18, 8, 89, 22);
        QTest::newRow("EditField2") << "EditField2" << QRect(15, 35, 515, 92);
        QTest::newRow("ListBox1") << "ListBox1" << QRect(538, 27, 143, 140);
        QTest::newRow("StaticText4") << "StaticText4" << QRect(543, 9, 102, 20);
        QTest::newRow("KeyCan") << "KeyCan" << QRect(11, 224, 677, 113);
        QTest::newRow("StaticText3") << "StaticText3" << QRect(15, 310, 173, 23);
        QTest::newRow("Oval1") << "Oval1" << QRect(311, 312, 10, 10);
        QTest::newRow("Separator1") << "Separator1" << QRect(186, 163, 8, 41);
        QTest::newRow("StaticText5") << "StaticText5" << QRect(20, 166, 125, 16);
        QTest::newRow("StaticText6") << "StaticText6" << QRect(202, 166, 84, 16);
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(590, 310, 97, 20);
        QTest::newRow("ApplyPB") << "ApplyPB" << QRect(532, 181, 69, 20);
        QTest::newRow("TempoSD") << "TempoSD" << QRect(257, 138, 120, 20);
        QTest::newRow("StaticText7") << "StaticText7" << QRect(192, 139, 57, 20);
        QTest::newRow("UpDownArrows1") << "UpDownArrows1" << QRect(438, 135, 13, 23);
        QTest::newRow("TempoEF") << "TempoEF" << QRect(384, 136, 50, 22);
        QTest::newRow("BpmST") << "BpmST" << QRect(459, 139, 88, 20);
        QTest::newRow("SMFPB") << "SMFPB" << QRect(117, 6, 122, 20);
        QTest::newRow("NoteLenPM") << "NoteLenPM" << QRect(133, -56, 175, 20);
        QTest::newRow("Canvas1") << "Canvas1" << QRect(0, 0, 11, 335);
        QTest::newRow("Canvas2") << "Canvas2" << QRect(688, 0, 12, 335);
        // The buttons are 20 wide and 22 apart, which leaves a gap of 2: OctBB_0 starts at 28 and
        // OctBB_6 at 160.
        for (int i = 0; i < 7; ++i) {
            QTest::addRow("OctBB %d", i)
                << QStringLiteral("OctBB_%1").arg(i) << QRect(28 + 22 * i, 182, 20, 20);
        }
        for (int i = 1; i <= 9; ++i) {
            QTest::addRow("LenBB %d", i)
                << QStringLiteral("LenBB_%1").arg(i) << QRect(210 + 22 * (i - 1), 182, 20, 20);
        }
        // At the end of the row the index does not follow the place. After LenBB_9 at 386 come
        // LenBB_11 at 408, LenBB_0 at 448 and LenBB_10 at 480, with the captions 0, dot and rest.
        QTest::newRow("LenBB 0") << "LenBB_0" << QRect(448, 182, 20, 20);
        QTest::newRow("LenBB 10") << "LenBB_10" << QRect(480, 182, 30, 20);
        QTest::newRow("LenBB 11") << "LenBB_11" << QRect(408, 182, 20, 20);
    }
    void controls_positions() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        // The controls are found by object name, so renaming one breaks this test even if the
        // window looks the same.
        auto* control = w().content()->findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // A geometry is relative to the parent, so the numbers mean the same thing for each row
        // only if the parent is the content widget.
        QCOMPARE(control->parentWidget(), w().content());
        QCOMPARE(control->geometry(), geometry);
    }

    void controls_captionsAndHelpTags_data() {
        // An empty help text in a row is a check too: that button must have no tooltip.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("help");
        QTest::newRow("PushButton1") << "PushButton1"
                                     << "再生"
                                     << "再生";
        QTest::newRow("ApplyPB") << "ApplyPB"
                                 << "適応"
                                 << "ソースコードに追加する...";
        QTest::newRow("SMFPB") << "SMFPB"
                               << "インポートSMF"
                               << "";
        QTest::newRow("CheckBox1")
            << "CheckBox1"
            << "音のみ"
            << "鍵盤をクリックしても、Music Stringのフィールドに適応しない...";
        QTest::newRow("LenBB_1") << "LenBB_1"
                                 << "1"
                                 << "全音符";
        QTest::newRow("LenBB_2") << "LenBB_2"
                                 << "2"
                                 << "２分音符";
        QTest::newRow("LenBB_3") << "LenBB_3"
                                 << "3"
                                 << "";
        QTest::newRow("LenBB_4") << "LenBB_4"
                                 << "4"
                                 << "４分音符";
        QTest::newRow("LenBB_8") << "LenBB_8"
                                 << "8"
                                 << "８分音符";
        QTest::newRow("LenBB_9") << "LenBB_9"
                                 << "9"
                                 << "";
        QTest::newRow("LenBB_0") << "LenBB_0"
                                 << "."
                                 << "";
        QTest::newRow("LenBB_10") << "LenBB_10"
                                  << "休符"
                                  << "Pまたは,";
        QTest::newRow("LenBB_11") << "LenBB_11"
                                  << "0"
                                  << "16分音符";
        QTest::newRow("OctBB_5") << "OctBB_5"
                                 << "5"
                                 << "";
    }
    void controls_captionsAndHelpTags() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, help);
        auto* button = w().content()->findChild<QAbstractButton*>(name);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), help);
    }

    void labels_texts() {
        QCOMPARE(w().StaticText1->text(), QStringLiteral("速度:"));
        QCOMPARE(w().StaticText2->text(), QStringLiteral("Music文字列:"));
        QCOMPARE(w().StaticText4->text(), QStringLiteral("楽器:"));
        QCOMPARE(w().StaticText5->text(), QStringLiteral("オクターブ:"));
        QCOMPARE(w().StaticText6->text(), QStringLiteral("音符:"));
        QCOMPARE(w().StaticText7->text(), QStringLiteral("TEMPO: "));
        QCOMPARE(w().StaticText3->text(), QString()); // "Label:" is cleared when it opens
        QVERIFY(w().StaticText2->font().bold() && w().StaticText2->font().underline());
        // Compares colours as set on the palette and the shapes, without rendering anything.
        QCOMPARE(w().StaticText3->palette().color(QPalette::WindowText), QColor(230, 230, 230));
        QCOMPARE(w().Oval1->fillColor(), QColor(255, 0, 0));
        QCOMPARE(w().Rectangle2->fillColor(), QColor(224, 224, 224));
    }

    void bevelButtons_neverTakeTheFocusAndReportTheirIndex() {
        // The spy listens to a single button, so a count of one and the argument 10 show that a
        // real click passes on that button's own index.
        QSignalSpy spy(w().LenBB[10], &korrin::BevelButton::Action);
        for (auto* button : w().OctBB) {
            // A control that took the focus on a click would also take the next keys typed, which
            // are meant for the field.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(w().LenBB[static_cast<std::size_t>(i)]->index(), i);
            QCOMPARE(w().LenBB[static_cast<std::size_t>(i)]->focusPolicy(), Qt::NoFocus);
        }
        QTest::mouseClick(w().LenBB[10], Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 10);
        QCOMPARE(w().KeyCan->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w().UpDownArrows1->upButton()->focusPolicy(), Qt::NoFocus);
    }

    void fonts_musicFieldIsFixedWidthWithJapanese() {
        // QFontInfo describes the font actually in use, not the one asked for, so a font that
        // cannot be loaded shows up here as another family.
        const QFontInfo info(w().EditField2->font());
        QCOMPARE(info.family(), QStringLiteral("Inconsolata")); // its zero is slashed
        const QFontMetrics metrics(w().EditField2->font());
        // The narrowest and the widest letters having the same advance is the test for fixed
        // width.
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
                 metrics.horizontalAdvance(QLatin1Char('W')));
        // Japanese comes from IPAGothic, a full width.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("あ")), 14);
        QCOMPARE(w().EditField2->font().pixelSize(), 14);
        QCOMPARE(w().EditField2->palette().color(QPalette::Base), QColor(204, 204, 204));
        QVERIFY(!QFontInfo(w().ListBox1->font()).fixedPitch());
    }

    // ---- Opening

    void open_defaultsAreInPlace() {
        QCOMPARE(Text(), QStringLiteral("8O4F#G4A8GF#4E8F#E4D2E1,8O4ABO5C#C#O4BO5C#DDC#DEC#DO4BO5EE"
                                        "1,4O4D8O3GABO4C4DO3GG O4E8CDEF#4GO3GG"));
        QCOMPARE(w().ListBox1->currentRow(), 0);
        // Three ways of counting meet here: list row 0 is instrument 1 for the note player and
        // program 0 in the event sent to the output.
        QCOMPARE(w().kestoNotePlayer.Instrument(), 1);
        QCOMPARE(output_->events().back(), (RecordingOutput::Event{Kind::Program, 0, 0}));
        QCOMPARE(w().PushButton1->text(), kPlay);
        QVERIFY(!w().ApplyPB->isHidden()); // the application hides it, not the window
    }

    void open_tempoControlsStartAt130() {
        // The slider, the field, the label and the speed have to agree from the start, before a
        // change signal has run. The import rows rely on the same pair: a BPM of 144 gives back
        // tempo 130.
        QCOMPARE(w().TempoSD->value(), 130);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("130"));
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=144)"));
        QCOMPARE(w().BpmST->toolTip(), QStringLiteral("♩ = 160 (4分音符/分)"));
        QCOMPARE(w().NoteSpeed->text().toDouble(), korrin::MusicBox::CalcTEMPO2NoteSpeed(130));
        QCOMPARE(w().Model().noteLen(), 1);
        QCOMPARE(w().NoteLenPM->count(), 3);
        // All three entries begin with 8: they say what a written 8 stands for. Rows 0, 1 and 2
        // map to note lengths 1, 2 and 4 in tempo_noteLengthMapping.
        QCOMPARE(w().NoteLenPM->itemText(0), QStringLiteral("8 = 8分音符（デフォルト）"));
        QCOMPARE(w().NoteLenPM->itemText(1), QStringLiteral("8 = 16分音符"));
        QCOMPARE(w().NoteLenPM->itemText(2), QStringLiteral("8 = 32分音符"));
    }

    // ---- Note entry buttons

    // Each kind of button through a real click; what they write is tested in the core.
    void noteButtons_insertAtTheCaret_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        // The octave button writes two characters, so the caret goes from 1 to 3. The length and
        // rest buttons write one.
        QTest::newRow("octave mid") << "CDE" << 1 << "OctBB_4"
                                    << "CO4DE" << 3;
        QTest::newRow("length 8") << "CO4DE" << 3 << "LenBB_8"
                                  << "CO48DE" << 4;
        QTest::newRow("rest") << "CD" << 1 << "LenBB_10"
                              << "C,D" << 2;
        // ド is one character but three bytes in UTF-8. Caret 2 is after the C, so the 4 goes in
        // there and the caret ends at 3; an offset counted in bytes would miss the place.
        QTest::newRow("japanese before") << "ドCD" << 2 << "LenBB_4"
                                         << "ドC4D" << 3;
    }
    void noteButtons_insertAtTheCaret() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, button);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        SetField(before, caret);
        QTest::mouseClick(w().content()->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(Text(), after);
        QCOMPARE(Caret(), caretAfter);
    }

    void noteButtons_chainAndNeverMerge() {
        SetField(QStringLiteral("CDE"), 1);
        // The caret ends up after the O4, so the 8 written next follows it and the result is
        // CO48DE.
        w().OctBB_Action(4);
        w().LenBB_Action(8);
        QCOMPARE(Text(), QStringLiteral("CO48DE"));
        QCOMPARE(Caret(), 4);
        SetField(QString(), 0);
        w().OctBB_Action(3);
        // A second octave command right after an equal one is written in full; it does not replace
        // the first.
        w().OctBB_Action(3);
        QCOMPARE(Text(), QStringLiteral("O3O3"));
    }

    void noteButtons_leaveASelectionInPlace() {
        w().EditField2->setPlainText(QStringLiteral("ABCDE"));
        // The selection covers B and C. The 4 goes in at its start without replacing it, which
        // gives A4BCDE, and the caret is left after the 4.
        w().EditField2->setTextCursor({1, 3});
        w().LenBB_Action(4);
        QCOMPARE(Text(), QStringLiteral("A4BCDE"));
        QCOMPARE(Caret(), 2);
    }

    void noteButtons_keepTheFocusInTheField() {
        w().show();
        // QApplication::focusWidget() reports a widget only while one of the application's windows
        // is active, so the test has to wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
        QTest::mouseClick(w().OctBB[2], Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w().EditField2);
    }

    void contextualClick_showsTheEditMenu() {
        auto* bar = new korrin::MenuBar1();
        w().setMenuBar(bar);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QWidget* viewport = w().EditField2->viewport();
        // A left click comes first, to show that the menu is tied to the right button and not to
        // clicks in general.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!bar->EditMenu()->isVisible());
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(5, 5));
        // The menu may open a turn of the event loop after the click, so its visibility is polled.
        QTRY_VERIFY(bar->EditMenu()->isVisible());
        // An open popup would catch the mouse and the keys of the tests that follow.
        bar->EditMenu()->hide();
    }

    // ---- Keyboard to text

    // The octave scan and what goes in are tested in the core; these rows prove the caret and
    // the insertion point go between characters and bytes.
    void keyboard_insertsAtTheCaret_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        // The octave is the note number divided by 12, less 1: 73 is 6 times 12 with 1 over, so
        // octave 5 and C#. The four characters written leave the caret at 4.
        QTest::newRow("empty, octave 5") << "" << 0 << 73 << "O5C#" << 4;
        // Without an O in front of the caret, octave 3 holds. 59 is the B of octave 3, so the
        // letter alone is enough.
        QTest::newRow("middle") << "CDE" << 1 << 59 << "CBDE" << 2;
        // The caret stands between O and its 4. The note goes in behind the digit, so the command
        // is not torn apart, and octave 4 is read from it: C alone is written.
        QTest::newRow("right after O") << "O4CDE" << 1 << 60 << "O4CCDE" << 3;
        // The caret again splits the command. O5 holds at the place behind the digit, so 60 needs
        // its own O4: three characters inserted at 3 put the caret at 6.
        QTest::newRow("japanese before") << "ドO5C" << 2 << 60 << "ドO5O4CC" << 6;
        // The character after the O is skipped even though it is no digit. It sets no octave, so
        // O4 is written, from 2 to 5.
        QTest::newRow("japanese after O") << "Oド" << 1 << 60 << "OドO4C" << 5;
    }
    void keyboard_insertsAtTheCaret() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(int, note);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        SetField(before, caret);
        // The second argument is the time the key was held, in milliseconds. It appears in the
        // label but not in the text.
        w().KeyCan_WhatsNote(note, 250.0);
        QCOMPARE(Text(), after);
        QCOMPARE(Caret(), caretAfter);
    }

    void keyboard_labelShowsNoteAndHeldTime_data() {
        QTest::addColumn<int>("note");
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("label");
        QTest::newRow("middle C") << 60 << 250.0 << "O4C/250.000";
        // The time has three decimals, and below one millisecond there is no zero before the
        // point.
        QTest::newRow("half a ms") << 61 << 0.5 << "O4C#/.500";
    }
    void keyboard_labelShowsNoteAndHeldTime() {
        QFETCH(int, note);
        QFETCH(double, ms);
        QFETCH(QString, label);
        w().KeyCan_WhatsNote(note, ms);
        QCOMPARE(w().StaticText3->text(), label);
    }

    void keyboard_soundOnlyLeavesTheField() {
        SetField(QStringLiteral("CDE"), 1);
        w().CheckBox1->setChecked(true);
        // The click goes through the drawn keyboard, and the label still names the note. The check
        // box holds back the text and the caret, nothing else.
        QTest::mouseClick(w().KeyCan, Qt::LeftButton, {}, QPoint(305, 93));
        QCOMPARE(Text(), QStringLiteral("CDE"));
        QCOMPARE(Caret(), 1);
        QVERIFY(w().StaticText3->text().startsWith(QStringLiteral("O4C/")));
    }

    // A real click under the red dot, then after an octave button (the scan reads it back).
    void keyboard_clickWritesTheNote() {
        SetField(QString(), 0);
        output_->clear();
        // The keyboard starts at 11, 224 in the window, so this point is 316, 317 there: the
        // middle of the red dot, which is 10 wide and starts at 311, 312.
        QTest::mouseClick(w().KeyCan, Qt::LeftButton, {}, QPoint(305, 93));
        QCOMPARE(Text(), QStringLiteral("O4C"));
        QCOMPARE(output_->events().front(), (RecordingOutput::Event{Kind::NoteOn, 60, 100}));
        // Writes O6 into the text. The click that follows finds octave 6 already set, so it adds
        // just the C.
        w().OctBB_Action(6);
        // White keys are 13 pixels wide. Middle C is number 23 from the left, two octaves are 14
        // white keys more, and 37 * 13 + 7 = 488 is the middle of that key.
        const int c6 = (23 + 14) * 13 + 7; // the C two groups up, MIDI 84
        QTest::mouseClick(w().KeyCan, Qt::LeftButton, {}, QPoint(c6, 100));
        QCOMPARE(Text(), QStringLiteral("O4CO6C"));
        // Octave 6 now holds in front of the caret, so going back to middle C has to write O4
        // again.
        QTest::mouseClick(w().KeyCan, Qt::LeftButton, {}, QPoint(305, 93));
        QCOMPARE(Text(), QStringLiteral("O4CO6CO4C"));
    }

    // ---- Tempo controls

    void tempo_arrowsStopAtTheBounds() {
        w().TempoSD->setValue(255);
        // At the upper bound the click changes nothing. The step down to 254 and up again shows
        // that the arrows still work after it.
        QTest::mouseClick(w().UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(w().TempoSD->value(), 255);
        QTest::mouseClick(w().UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(w().TempoSD->value(), 254);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("254"));
        QTest::mouseClick(w().UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("255"));
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=1353)"));
        w().TempoSD->setValue(2);
        // Called directly rather than by a click. From 2 the first call reaches the lower bound of
        // 1, and the second leaves it there.
        w().UpDownArrows1_Down();
        QCOMPARE(w().TempoSD->value(), 1);
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=25)"));
        w().UpDownArrows1_Down();
        QCOMPARE(w().TempoSD->value(), 1);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("1"));
    }

    void tempo_sliderMovesEverything() {
        QSignalSpy fieldChanges(w().TempoEF, &QLineEdit::textChanged);
        // One page step is 20, so the slider goes from 130 to 110.
        w().TempoSD->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(w().TempoSD->value(), 110);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("110"));
        QCOMPARE(w().BpmST->text(),
                 QStringLiteral("(BPM=%1)").arg(korrin::MusicBox::CalcTEMPO2BPM(110)));
        QCOMPARE(w().NoteSpeed->text().toDouble(), korrin::MusicBox::CalcTEMPO2NoteSpeed(110));
        // The slider wrote the field once. The field's own change led back to the same slider
        // value, so nothing was written a second time.
        QCOMPARE(fieldChanges.count(), 1);
        // Dragging reports every step.
        w().TempoSD->setSliderDown(true);
        // While the slider is held down, a new position becomes its value at once only with
        // tracking on. The field following at each step depends on that.
        for (int v = 111; v <= 115; ++v) {
            w().TempoSD->setSliderPosition(v);
            QCOMPARE(w().TempoEF->text(), QString::number(v));
        }
        w().TempoSD->setSliderDown(false);
    }

    void tempo_typedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("quarters"); // heard per minute, on the label's tooltip
        QTest::newRow("100") << "100" << 100 << "100" << 99;
        // A number above the range is pulled to the limit, and the field is rewritten to say so.
        QTest::newRow("300") << "300" << 255 << "255" << 677;
        QTest::newRow("12.9") << "12.9" << 12 << "12" << 16;
        // Text that does not start with a number counts as the lowest tempo, 1.
        QTest::newRow("letters") << "abc" << 1 << "1" << 16;
        QTest::newRow("60") << "60" << 60 << "60" << 35;
    }
    // The field's text changes from 130 to the new text in one step (a paste, or code).
    void tempo_typedText() {
        QFETCH(QString, typed);
        QFETCH(int, slider);
        QFETCH(QString, field);
        QFETCH(int, quarters);
        // The slider moves away from 130 in one step, and its change writes the field back in
        // plain form. That is why 12.9 becomes 12 here but not when it is typed key by key.
        w().TempoEF->setText(typed);
        QCOMPARE(w().TempoSD->value(), slider);
        QCOMPARE(w().TempoEF->text(), field);
        QCOMPARE(w().BpmST->text(),
                 QStringLiteral("(BPM=%1)").arg(korrin::MusicBox::CalcTEMPO2BPM(slider)));
        QCOMPARE(w().BpmST->toolTip(), QStringLiteral("♩ = %1 (4分音符/分)").arg(quarters));
    }

    // Typed one key at a time over the selected 130: every prefix is already canonical.
    void tempo_typingKeyByKey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("field");
        QTest::newRow("100") << "100" << 100 << "100";
        // The keys give 3, 30 and 300. The first two are valid as they stand; the last is limited
        // to 255 and the field is rewritten.
        QTest::newRow("300") << "300" << 255 << "255";
        QTest::newRow("13") << "13" << 13 << "13";
        // After 1 and 12 the slider is at 12. The texts 12. and 12.9 still read as 12, so the
        // slider does not change and nothing rewrites the field.
        QTest::newRow("12.9 keeps the dot text") << "12.9" << 12 << "12.9";
    }
    void tempo_typingKeyByKey() {
        QFETCH(QString, typed);
        QFETCH(int, slider);
        QFETCH(QString, field);
        w().TempoEF->setFocus();
        // With everything selected, the first key replaces 130 instead of being added to it.
        w().TempoEF->selectAll();
        QTest::keyClicks(w().TempoEF, typed);
        QCOMPARE(w().TempoSD->value(), slider);
        QCOMPARE(w().TempoEF->text(), field);
        QCOMPARE(w().BpmST->text(),
                 QStringLiteral("(BPM=%1)").arg(korrin::MusicBox::CalcTEMPO2BPM(slider)));
        // The comparison above takes its expected value from the same function as the window. This
        // fixed number also pins the function's result for tempo 100.
        if (slider == 100) {
            QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=111)"));
        }
    }

    void tempo_clearingTheFieldAbove1() {
        w().TempoEF->setFocus();
        w().TempoEF->selectAll();
        // An empty field reads as 1. The slider drops from 130 to 1, and that change writes 1 into
        // the field.
        QTest::keyClick(w().TempoEF, Qt::Key_Delete);
        QCOMPARE(w().TempoSD->value(), 1);
        QCOMPARE(w().TempoEF->text(), QStringLiteral("1"));
    }

    // With the slider already at 1, clearing the field changes nothing: the field stays empty.
    void tempo_clearingAtOneKeepsTheEmptyField() {
        w().TempoSD->setValue(1);
        QSignalSpy sliderChanges(w().TempoSD, &QSlider::valueChanged);
        w().TempoEF->setText(QString());
        QCOMPARE(sliderChanges.count(), 0);
        QCOMPARE(w().TempoEF->text(), QString());
    }

    // Text set by code loops at most text, slider, text.
    void tempo_feedbackLoopIsBounded() {
        QSignalSpy fieldChanges(w().TempoEF, &QLineEdit::textChanged);
        QSignalSpy sliderChanges(w().TempoSD, &QSlider::valueChanged);
        // 300 is the first text change, the slider goes to 255, and writing 255 back is the
        // second. Reading 255 leaves the slider alone, and the loop ends.
        w().TempoEF->setText(QStringLiteral("300"));
        QCOMPARE(fieldChanges.count(), 2);
        QCOMPARE(sliderChanges.count(), 1);
        // 13 is already in plain form: the slider moves and writes back the same text, which Qt
        // does not report as a change. So each count grows by one.
        w().TempoEF->setText(QStringLiteral("13"));
        QCOMPARE(fieldChanges.count(), 3);
        QCOMPARE(sliderChanges.count(), 2);
    }

    void tempo_noteLengthMapping_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("noteLen");
        QTest::newRow("8ths") << 0 << 1;
        QTest::newRow("16ths") << 1 << 2;
        QTest::newRow("32nds") << 2 << 4;
    }
    void tempo_noteLengthMapping() {
        QFETCH(int, row);
        QFETCH(int, noteLen);
        // Row 0 is current when the window opens, and choosing it again would send no change.
        // Going to row 2 first makes the return to row 0 a real one.
        if (row == 0) {
            w().NoteLenPM->setCurrentIndex(2);
        }
        // The speed is noted before the change: the note length belongs to the model and must
        // leave the tempo, the speed and the BPM text as they are.
        const QString speed = w().NoteSpeed->text();
        w().NoteLenPM->setCurrentIndex(row);
        QCOMPARE(w().Model().noteLen(), noteLen);
        QCOMPARE(w().TempoSD->value(), 130);
        QCOMPARE(w().NoteSpeed->text(), speed);
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=144)"));
    }

    // ---- Play, Stop, DonePlaying, instruments

    void play_runsToItsEndAndResetsTheCaption() {
        // C, D and E without an octave command are in octave 3: 48, 50 and 52.
        SetField(QStringLiteral("0CDE"), 0);
        w().NoteSpeed->setText(QStringLiteral("4.0"));
        QTest::mouseClick(w().PushButton1, Qt::LeftButton);
        QCOMPARE(w().PushButton1->text(), kStop);
        QCOMPARE(w().kestoNotePlayer.Speed(), 4.0f);
        // Each note starts when the clock reaches it, and not before; the caption waits for
        // the end.
        QVERIFY(output_->waitIdle());
        const std::vector<korrin::PlaybackStep> steps = output_->scheduled();
        QCOMPARE(steps.size(), std::size_t{4}); // C, D, E, the end
        QCOMPARE(NotesStarted(), std::vector<int>{48});
        // If the second step were also at time 0, D would start together with C and the checks of
        // the order would mean nothing.
        QVERIFY(steps[1].timeMs > 0.0);
        QVERIFY(output_->advanceTo(steps[1].timeMs));
        QCOMPARE(NotesStarted(), (std::vector<int>{48, 50}));
        QVERIFY(output_->advanceTo(steps[2].timeMs));
        QCOMPARE(NotesStarted(), (std::vector<int>{48, 50, 52}));
        // Lets a DonePlaying that came too early be delivered. The last note is sounding and the
        // end step is still ahead, so the caption must stay.
        QCoreApplication::processEvents();
        QCOMPARE(w().PushButton1->text(), kStop);
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
        std::vector<int> started;
        for (const auto& event : output_->events()) {
            if (event.kind == Kind::NoteOn) {
                started.push_back(event.value);
            }
        }
        QCOMPARE(started, (std::vector<int>{48, 50, 52}));
        QCOMPARE(output_->events().back().kind, Kind::NoteOff);
    }

    // The playback has ended but its DonePlaying is still queued: the button still shows Stop,
    // yet nothing plays, so a press starts the playback again instead of stopping nothing.
    void play_pressedBeforeTheLateDonePlayingPlaysAgain() {
        SetField(QStringLiteral("0C"), 0);
        w().NoteSpeed->setText(QStringLiteral("8.0"));
        w().PushButton1_Action();
        // Ends the playback without running the event loop, which opens the gap between the
        // thread's end and the delivery of its DonePlaying.
        EndPlayback();
        QVERIFY(!w().kestoNotePlayer.isPlaying());
        QCOMPARE(w().PushButton1->text(), kStop);
        // Forgets the first C, so the single 48 expected below has to come from the second
        // playback.
        output_->clear();
        w().PushButton1_Action();
        QCOMPARE(w().PushButton1->text(), kStop);
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(NotesStarted(), std::vector<int>{48});
    }

    void play_emptyStringComesStraightBack() {
        SetField(QString(), 0);
        w().PushButton1_Action();
        // Even with nothing to play, the caption goes to Stop first; the way back is by
        // DonePlaying through the event loop.
        QCOMPARE(w().PushButton1->text(), kStop);
        // Nothing to hear: the thread ends without the clock moving.
        w().kestoNotePlayer.WaitUntilEnded();
        QCoreApplication::processEvents();
        QCOMPARE(w().PushButton1->text(), kPlay);
    }

    void play_twiceQuicklyStopsWithoutDonePlaying() {
        SetField(QStringLiteral("1CCCC"), 0);
        w().PushButton1_Action();
        QCOMPARE(w().PushButton1->text(), kStop);
        // Waits until the thread has handed over its steps, so that the first note is sounding
        // when the second press comes.
        QVERIFY(output_->waitIdle());
        QCOMPARE(output_->events().back().kind, Kind::NoteOn);
        w().PushButton1_Action();
        // The event loop has not run since the press, so the caption, the end of the playback and
        // the note-off all come from the press itself.
        QCOMPARE(w().PushButton1->text(), kPlay);
        QVERIFY(!w().kestoNotePlayer.isPlaying());
        // A snapshot to compare with: after the clock has moved on, the number of events must
        // still be the same.
        const auto events = output_->events();
        QCOMPARE(events.back(), (RecordingOutput::Event{Kind::NoteOff, 48, 0}));
        // The steps Stop dropped never sound, however far the clock goes.
        output_->setClock(kPastAnyEnd);
        QCoreApplication::processEvents();
        QCOMPARE(output_->events().size(), events.size());
        QCOMPARE(w().PushButton1->text(), kPlay);
    }

    // ---- Play and the parse of the text

    // Each row edits the field between two Plays; the second must play the edited text,
    // whether the parse is made on the spot (short texts) or on the worker thread.
    void play_afterAnEditPlaysTheEditedText_data() {
        QTest::addColumn<int>("parseHereLimit");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<std::vector<int>>("notes");
        // The first limit lets these short texts be parsed on the spot. With 0 even two characters
        // go to the worker, so both ways are tested with the same edits.
        for (const int limit : {korrin::MusicStringParse::kParseHereChars, 0}) {
            const char* where = limit == 0 ? "worker" : "here";
            // The edit column is a small code: + inserts the rest at the end, = replaces the whole
            // text with the rest, and undo takes back the last edit.
            QTest::addRow("%s, appended", where) << limit << "+E" << std::vector<int>{48, 50, 52};
            // G and A in octave 3 are 48 + 7 = 55 and 48 + 9 = 57.
            QTest::addRow("%s, replaced", where) << limit << "=0GA" << std::vector<int>{55, 57};
            QTest::addRow("%s, undone", where) << limit << "undo" << std::vector<int>{48};
        }
    }
    void play_afterAnEditPlaysTheEditedText() {
        QFETCH(int, parseHereLimit);
        QFETCH(QString, edit);
        QFETCH(std::vector<int>, notes);
        w().Parse().setParseHereLimit(parseHereLimit);
        w().NoteSpeed->setText(QStringLiteral("8.0"));
        SetField(QStringLiteral("0C"), 2);
        QCOMPARE(PlayToTheEnd(), (std::vector<int>{48}));
        // The text becomes 0CD and is played once. Undoing this edit later has to bring back 0C
        // and the single note 48, not the parse of 0CD.
        w().EditField2->insertAt(2, QStringLiteral("D"));
        QCOMPARE(PlayToTheEnd(), (std::vector<int>{48, 50}));
        if (edit == QStringLiteral("undo")) {
            w().History().Undo();
        } else if (edit.startsWith(QLatin1Char('+'))) {
            w().EditField2->insertAt(3, edit.mid(1));
        } else {
            w().EditField2->setPlainText(edit.mid(1));
        }
        QCOMPARE(PlayToTheEnd(), notes);
        // Unchanged text plays again from the parse the box holds.
        const std::uint64_t parses = w().Parse().parsesStarted();
        QCOMPARE(PlayToTheEnd(), notes);
        QCOMPARE(w().Parse().parsesStarted(), parses);
    }

    // A long text without a parse of it leaves the GUI thread at once; the playback starts
    // when the worker's parse arrives.
    void play_longTextWaitsForTheWorkersParse() {
        // The text has four characters, one more than the limit, so it goes to the worker.
        w().Parse().setParseHereLimit(3);
        SetField(QStringLiteral("0CDE"), 0);
        w().PushButton1_Action();
        // The event loop has not run since the press, so the arrival of the parse cannot have been
        // handled yet. The button shows Stop although nothing plays, which lets the user call off
        // the wait.
        QVERIFY(!w().kestoNotePlayer.isPlaying());
        QVERIFY(w().playWaitsForParse());
        QCOMPARE(w().PushButton1->text(), kStop);
        QTRY_VERIFY_WITH_TIMEOUT(w().kestoNotePlayer.isPlaying(), 10000);
        QVERIFY(!w().playWaitsForParse());
        w().PushButton1_Action();
    }

    // Typing while Play waits for its parse does not change what it plays: the text at the
    // press. The next Play plays the edited text.
    void play_editWhileWaitingPlaysTheTextOfThePress() {
        w().Parse().setParseHereLimit(0);
        w().NoteSpeed->setText(QStringLiteral("8.0"));
        SetField(QStringLiteral("0C"), 2);
        output_->clear();
        w().PushButton1_Action();
        // The edit comes after the press and before the parse is in. The 50 of this D must be
        // missing from the first playback and present in the second.
        w().EditField2->insertAt(2, QStringLiteral("D"));
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(NotesStarted(), (std::vector<int>{48}));
        QCOMPARE(PlayToTheEnd(), (std::vector<int>{48, 50}));
    }

    // Play/Stop pressed again and again while the parse is made asks for one parse only.
    void play_pressesWhileWaitingAskForOneParse() {
        w().Parse().setParseHereLimit(0);
        SetField(QStringLiteral("1CCCC"), 0);
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        const std::uint64_t before = w().Parse().parsesStarted();
        // Nine is odd: presses 1, 3, 5, 7 and 9 ask for Play and those between call it off, so the
        // last one leaves Play waiting.
        for (int press = 0; press < 9; ++press) {
            QTest::keyClick(&w(), Qt::Key_F5);
        }
        QCOMPARE(w().PushButton1->text(), kStop);
        QTRY_VERIFY_WITH_TIMEOUT(w().kestoNotePlayer.isPlaying(), 10000);
        // Five requests to play led to one parse, since the text did not change between them.
        QCOMPARE(w().Parse().parsesStarted(), before + 1);
        QTest::keyClick(&w(), Qt::Key_F5);
        QCOMPARE(w().PushButton1->text(), kPlay);
        QVERIFY(!w().kestoNotePlayer.isPlaying());
    }

    // A long music string goes in over several turns of the event loop, the field read-only
    // meanwhile; note entry and Play first put the rest in, so they see the whole text.
    void longMusicString_goesInByPiecesAndPlaysWhole() {
        const QString pattern = QStringLiteral("O4CDEFGAB");
        // 9 characters times 40000 are 360000, too many to go in at once.
        const QString text = pattern.repeated(40000);
        w().EditField2->setMusicString(text);
        QVERIFY(w().EditField2->isReadOnly());
        // Only part of the text is in so far; the rest waits for turns of the event loop.
        QVERIFY(Text().size() < text.size());
        w().EditField2->setCaretOffset(0);
        // The button first puts the rest of the text in and makes the field editable, then writes
        // O5 at the caret, in front of everything.
        w().OctBB_Action(5);
        QVERIFY(!w().EditField2->isReadOnly());
        // Line breaks are left out of the comparison: what has to match is the sequence of the
        // other characters.
        QCOMPARE(Text().remove(QLatin1Char('\n')), QStringLiteral("O5") + text);

        w().EditField2->setMusicString(text);
        QVERIFY(w().EditField2->isReadOnly());
        // Play must complete the text as well. If it took the field as it stands, the entry count
        // below would be too small.
        w().PushButton1_Action();
        QVERIFY(!w().EditField2->isReadOnly());
        QTRY_VERIFY_WITH_TIMEOUT(w().kestoNotePlayer.isPlaying(), 10000);
        // Each repeat has seven notes, C to B, and the O4 adds no entry of its own.
        QCOMPARE(w().kestoNotePlayer.EntryCount(), std::size_t{7 * 40000});
        w().PushButton1_Action();
    }

    // Play from the caret waiting for its parse uses the caret of the press.
    void playFromCaret_waitingUsesTheCaretOfThePress() {
        w().Parse().setParseHereLimit(0);
        w().NoteSpeed->setText(QStringLiteral("8.0"));
        SetField(QStringLiteral("0CDE"), 2);
        output_->clear();
        w().PlayFromCaret(false);
        // Moves the caret while the parse is awaited. At the press it stood behind the C, so D and
        // E play; with the new caret, 48 would be heard too.
        w().EditField2->setCaretOffset(0);
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(NotesStarted(), (std::vector<int>{50, 52}));
    }

    void play_speedFieldThatIsNoSpeedKeepsThePrevious_data() {
        QTest::addColumn<QString>("speed");
        QTest::newRow("zero") << "0";
        QTest::newRow("letters") << "fast";
        QTest::newRow("negative") << "-2";
        QTest::newRow("empty") << "";
    }
    void play_speedFieldThatIsNoSpeedKeepsThePrevious() {
        QFETCH(QString, speed);
        SetField(QString(), 0);
        // The first playback makes 2.0 the speed in use. The second press finds a text that gives
        // no usable speed and must keep it.
        w().NoteSpeed->setText(QStringLiteral("2.0"));
        w().PushButton1_Action();
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
        w().NoteSpeed->setText(speed);
        w().PushButton1_Action();
        QCOMPARE(w().kestoNotePlayer.Speed(), 2.0f);
        PlayOut();
        QCOMPARE(w().PushButton1->text(), kPlay);
    }

    void donePlaying_isIgnoredWhenANewPlaybackRuns() {
        SetField(QStringLiteral("1C"), 0);
        // Leaves a long note sounding: the clock does not move, so this playback cannot end by
        // itself.
        w().PushButton1_Action();
        // A notification that was on its way before this playback started changes nothing.
        w().kestoNotePlayer.CallDonePlaying();
        QCoreApplication::processEvents();
        QCOMPARE(w().PushButton1->text(), kStop);
        w().PushButton1_Action();
    }

    // A notification of an earlier playback that arrives while Play waits for its parse does not
    // turn the button back: the waiting Play still starts, and Stop still stops it.
    void donePlaying_isIgnoredWhilePlayWaitsForItsParse() {
        w().Parse().setParseHereLimit(0);
        SetField(QStringLiteral("1CCCC"), 0);
        w().PushButton1_Action();
        // At this moment nothing plays yet, so the state of the player alone would make it look as
        // if the playback had ended. The pending Play has to be considered too.
        w().kestoNotePlayer.CallDonePlaying();
        QCoreApplication::processEvents();
        QCOMPARE(w().PushButton1->text(), kStop);
        QTRY_VERIFY_WITH_TIMEOUT(w().kestoNotePlayer.isPlaying(), 10000);
        QCOMPARE(w().PushButton1->text(), kStop);
        w().PushButton1_Action();
        QVERIFY(!w().kestoNotePlayer.isPlaying());
    }

    // The playback thread posts DonePlaying with the window as context: a notification still
    // queued when the window goes away is dropped, never delivered to freed memory.
    void donePlaying_queuedForAWindowThatIsGoneIsDropped() {
        // The test deletes the window itself, so the unique_ptr gives it up. cleanup() then finds
        // nothing to delete.
        MusicWindow* window = window_.release();
        window->EditField2->setPlainText(QString());
        window->PushButton1_Action();
        // Wait without running the event loop, so the notification stays queued.
        window->kestoNotePlayer.WaitUntilEnded();
        QVERIFY(!window->kestoNotePlayer.isPlaying());
        // The caption still being Stop shows that the notification has not been delivered and is
        // waiting in the queue.
        QCOMPARE(window->PushButton1->text(), kStop);
        delete window;
        // Runs the queue after the window is gone. A notification still addressed to it would be
        // delivered here.
        QCoreApplication::processEvents();
    }

    void instrument_selectionSetsTheNotePlayer() {
        output_->clear();
        // The last row: row 127 is instrument 128 and program 127.
        w().ListBox1->setCurrentRow(127);
        QCOMPARE(w().kestoNotePlayer.Instrument(), 128);
        QCOMPARE(output_->events().back(), (RecordingOutput::Event{Kind::Program, 127, 0}));
        QCOMPARE(w().ListBox1->item(127)->text(), QStringLiteral("Gunshot"));
        // The list cuts long names; the tip shows them whole.
        QCOMPARE(w().ListBox1->item(48)->toolTip(), w().ListBox1->item(48)->text());
        // Cleared: the list sends 0, which the editor ignores.
        QSignalSpy changes(w().ListBox1, &korrin::InstrumentList::InstrumentChanged);
        // The list reports the cleared selection as 0. Instruments start at 1, so 0 is no
        // instrument and the player stays at 128.
        w().ListBox1->clearSelection();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 0);
        QCOMPARE(w().kestoNotePlayer.Instrument(), 128);
    }

    void instrument_everyRowCanBeChosen() {
        QCOMPARE(w().ListBox1->count(), 128);
        QSignalSpy changes(w().ListBox1, &korrin::InstrumentList::InstrumentChanged);
        for (int row = 0; row < 128; ++row) {
            w().ListBox1->setCurrentRow(row);
            // Holds for row 0 as well, although selecting it sends no change: the window opened
            // with instrument 1.
            QCOMPARE(w().kestoNotePlayer.Instrument(), row + 1);
        }
        QCOMPARE(changes.count(), 127); // row 0 was selected already
        QCOMPARE(w().ListBox1->item(116)->text(), QStringLiteral("Taiko Drum"));
        QCOMPARE(w().ListBox1->item(3)->text(), QStringLiteral("Honkytonk Piano"));
        QCOMPARE(w().ListBox1->item(86)->text(), QStringLiteral("5th Saw Wave"));
    }

    // ---- Closing

    void close_duringPlaybackStopsAndJoins() {
        // The window deletes itself on closing, so the unique_ptr must let go of it. The QPointer
        // turns null when that has happened.
        QPointer<MusicWindow> window = window_.release();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->EditField2->setPlainText(QStringLiteral("1CCCCCCCC"));
        window->PushButton1_Action();
        QVERIFY(output_->waitIdle());
        QCOMPARE(NotesStarted(), std::vector<int>{48});
        // The melody was changed, so closing asks about saving; the installed answer drops the
        // change and lets the window close.
        window->close();
        // Deletion after closing is put off to the event loop, so it is awaited and not expected
        // at once.
        QTRY_VERIFY(window.isNull());
        const auto events = output_->events();
        QCOMPARE(events.back().kind, Kind::NoteOff);
        // The rest was dropped with the window: it never sounds.
        output_->setClock(kPastAnyEnd);
        QCOMPARE(output_->events().size(), events.size());
    }

    // Closed while Play waits for its parse: nothing plays once the parse is done.
    void close_whileWaitingForTheParsePlaysNothing() {
        w().Parse().setParseHereLimit(0);
        w().show();
        SetField(QStringLiteral("0CDE"), 0);
        w().PushButton1_Action();
        // Without WA_DeleteOnClose closing only hides the window, so w() is still valid for the
        // checks below.
        w().close();
        // Waits until the worker is done, then runs the loop once more, so a late parse has had
        // its chance to start a playback.
        QTRY_VERIFY_WITH_TIMEOUT(!w().Parse().busy(), 10000);
        QCoreApplication::processEvents();
        QVERIFY(!w().kestoNotePlayer.isPlaying());
        QCOMPARE(NotesStarted(), std::vector<int>{});
    }

    // Destroyed while the worker parses: the window goes at once and the parse is dropped.
    void close_whileTheWorkerParsesEndsAtOnce() {
        QPointer<MusicWindow> window = window_.release();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Parse().setParseHereLimit(0);
        window->show();
        QString text;
        // The default melody is repeated until there are at least 1024 * 1024 characters, enough
        // work for the parse to be running still when the window closes.
        while (text.size() < 1024 * 1024) {
            text += MusicWindow::DefaultMusicString();
        }
        window->EditField2->setMusicString(text);
        window->PushButton1_Action();
        // Makes sure the test closes the window during a parse and not before or after one.
        QVERIFY(window->Parse().busy());
        window->close();
        QTRY_VERIFY(window.isNull());
        QCoreApplication::processEvents();
        QCOMPARE(NotesStarted(), std::vector<int>{});
    }

    void close_whenIdleSendsNothing() {
        w().show();
        // The program change sent on opening is already in the list. Comparing the whole list
        // means closing may not add even a stray note-off.
        const auto before = output_->events();
        w().close();
        QCOMPARE(output_->events(), before);
    }

    // ---- Apply and Import

    void apply_withoutACodeWindowDoesNothing() {
        const QString before = Text();
        w().ApplyPB_Action();
        QCOMPARE(Text(), before);
    }

    void import_resultIsTakenOver_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("music");
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("row");
        const QString unchanged = MusicWindow::DefaultMusicString();
        // Five @ separate the parts music, BPM and program. Ten of them are two separators with
        // three empty parts, and empty music means that the text, tempo and instrument all stay.
        QTest::newRow("nothing taken") << "@@@@@@@@@@" << unchanged << 130 << 0;
        QTest::newRow("no separator") << "" << unchanged << 130 << 0;
        // Without a program the instrument list stays at row 0, while the music and the BPM are
        // still taken over.
        QTest::newRow("no program") << "8C4D@@@@@120@@@@@"
                                    << "8C4D" << korrin::MusicBox::CalcBPM2TEMPO(120) << 0;
        // The program counts from 0 as the rows do, so 5 selects row 5. A BPM of 144 converts to
        // tempo 130, the value already set.
        QTest::newRow("program 5") << "C@@@@@144@@@@@5"
                                   << "C" << 130 << 5;
        QTest::newRow("japanese music") << "ドレC@@@@@144@@@@@"
                                        << "ドレC" << 130 << 0;
    }
    void import_resultIsTakenOver() {
        QFETCH(QString, result);
        QFETCH(QString, music);
        QFETCH(int, tempo);
        QFETCH(int, row);
        w().TakeImportResult(result);
        QCOMPARE(Text(), music);
        QCOMPARE(w().TempoSD->value(), tempo);
        QCOMPARE(w().ListBox1->currentRow(), row);
    }

    // ---- The computer's keyboard as piano

    void computerKeys_playAndWriteAsTheDrawnKeys_data() {
        QTest::addColumn<QString>("keys"); // each pressed and released in turn
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("sounded");
        // The keys start in octave 4, and A is its C: 60. K is the C an octave higher, 72.
        QTest::newRow("A is middle C") << "a"
                                       << "O4C" << QList<int>{60};
        QTest::newRow("black key") << "aw"
                                   << "O4CC#" << QList<int>{60, 61};
        QTest::newRow("the upper half octave") << "k;'"
                                               << "O5CEF" << QList<int>{72, 76, 77};
        // Z lowers the keys to octave 3, where H is the A, 57. The empty text is in octave 3 as
        // well, so no octave command is written.
        QTest::newRow("Z lowers") << "zh"
                                  << "A" << QList<int>{57};
        QTest::newRow("X raises") << "xxa"
                                  << "O6C" << QList<int>{84};
        // Three times up from 4 is octave 7. It is written as O6 followed by >, which raises it by
        // one.
        QTest::newRow("above O6") << "xxxa"
                                  << "O6>C" << QList<int>{96};
        // Six times down from 4 would pass 0, but the octave stops there: H gives 21, the A of
        // octave 0.
        QTest::newRow("lowest octave") << "zzzzzzh"
                                       << "O0A" << QList<int>{21};
        // In octave 0 the keys A and S would be 12 and 14, which the drawn keyboard does not have.
        // They neither sound nor write.
        QTest::newRow("off the drawn keyboard") << "zzzzas"
                                                << "" << QList<int>{};
    }
    void computerKeys_playAndWriteAsTheDrawnKeys() {
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QList<int>, sounded);
        w().KeysCB->setChecked(true);
        SetField(QString(), 0);
        output_->clear();
        for (const QChar key : keys) {
            QTest::keyClick(w().EditField2, key.toLatin1());
        }
        QCOMPARE(Text(), after);
        QCOMPARE(NotesStarted(), std::vector<int>(sounded.begin(), sounded.end()));
        // Guards back(): in the row where no key sounds, the event list is empty.
        if (!sounded.isEmpty()) {
            QCOMPARE(output_->events().back(),
                     (RecordingOutput::Event{Kind::NoteOff, sounded.back(), 0}));
        }
    }

    // A held key repeats as release and press pairs marked as repeats: the note sounds on.
    void computerKeys_heldKeyRepeatsNothingAndEachNoteIsOneUndoStep() {
        w().KeysCB->setChecked(true);
        SetField(QStringLiteral("O4"), 2);
        output_->clear();
        QTest::keyPress(w().EditField2, 'a');
        for (int i = 0; i < 3; ++i) {
            for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                // The last argument marks the event as an automatic repeat, which is how it is
                // told from a real release and a new press.
                QKeyEvent repeat(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
                QApplication::sendEvent(w().EditField2, &repeat);
            }
        }
        QCOMPARE(output_->events(), (std::vector<RecordingOutput::Event>{{Kind::NoteOn, 60, 100}}));
        // The note is written when the key is released, so while it is held the text is still O4.
        QCOMPARE(Text(), QStringLiteral("O4"));
        QCOMPARE(w().KeyCan->litNotes(), std::vector<int>{60});
        QTest::keyRelease(w().EditField2, 'a');
        QCOMPARE(output_->events().back(), (RecordingOutput::Event{Kind::NoteOff, 60, 0}));
        QCOMPARE(w().KeyCan->litNotes(), std::vector<int>{});
        QTest::keyClick(w().EditField2, 's');
        QCOMPARE(Text(), QStringLiteral("O4CD"));
        // Takes back the D and leaves the C, so two notes played in a row are two steps and not
        // one piece of typing.
        w().History().Undo();
        QCOMPARE(Text(), QStringLiteral("O4C"));
    }

    void computerKeys_offOrWithCtrlTypeAsUsual() {
        SetField(QString(), 0);
        output_->clear();
        // With the check box off, z and x are ordinary letters too and do not shift an octave.
        QTest::keyClicks(w().EditField2, QStringLiteral("asdzx"));
        QCOMPARE(Text(), QStringLiteral("asdzx"));
        w().KeysCB->setChecked(true);
        QTest::keyClick(w().EditField2, Qt::Key_A, Qt::ControlModifier); // selects all
        QTest::keyClick(w().EditField2, Qt::Key_Z, Qt::ControlModifier); // undoes the typing
        QCOMPARE(Text(), QString());
        QCOMPARE(NotesStarted(), std::vector<int>{});
    }

    void computerKeys_showTheirOctaveAndEndHeldNotesWithTheFocus() {
        QCOMPARE(w().KeysOctaveST->text(), QStringLiteral("PCキー: O4"));
        QVERIFY(w().KeysOctaveST->isHidden());
        w().KeysCB->setChecked(true);
        QVERIFY(!w().KeysOctaveST->isHidden());
        // X changes the label at once, without a note being played.
        QTest::keyClick(w().EditField2, 'x');
        QCOMPARE(w().KeysOctaveST->text(), QStringLiteral("PCキー: O5"));
        SetField(QString(), 0);
        output_->clear();
        QTest::keyPress(w().EditField2, 'a');
        QFocusEvent focusOut(QEvent::FocusOut);
        // Losing the focus ends the held note, which is 72 because the keys are in octave 5. Its
        // key release might go to another widget, and the note would sound on.
        QApplication::sendEvent(w().EditField2, &focusOut);
        QCOMPARE(output_->events().back(), (RecordingOutput::Event{Kind::NoteOff, 72, 0}));
        QTest::keyRelease(w().EditField2, 'a');
        QCOMPARE(Text(), QString()); // a cut note writes nothing
    }

    // ---- Stepping through the notes

    void audition_stepsFromNoteToNote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<int>("note"); // -1: none sounds
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("speed");
        // The caret stops in front of the note it plays: from 0, where C stands, the next note is
        // D at 1.
        QTest::newRow("next") << "CD,E" << 0 << true << 1 << 50 << 500 << "1.0";
        // E is at 3, behind the rest at 2, which is passed over because it is no note.
        QTest::newRow("over a rest") << "CD,E" << 1 << true << 3 << 52 << 500 << "1.0";
        QTest::newRow("previous") << "CD,E" << 4 << false << 3 << 52 << 500 << "1.0";
        // With no note left in the direction asked for, the caret stays and nothing sounds.
        QTest::newRow("none before") << "CD,E" << 0 << false << 0 << -1 << 0 << "1.0";
        QTest::newRow("none after") << "CD,E" << 3 << true << 3 << -1 << 0 << "1.0";
        // The caret starts in front of the length 1, so the next note is the C right behind it. A
        // whole note would last longer, but it is cut to 500 ms.
        QTest::newRow("long note capped") << "1C8D" << 0 << true << 1 << 48 << 500 << "1.0";
        QTest::newRow("short note") << "8D1C" << 0 << true << 1 << 50 << 187 << "1.0";
        QTest::newRow("japanese before") << "ドO5C" << 0 << true << 3 << 72 << 500 << "1.0";
        // The same D sounds 187 ms at speed 1.0 and 93 ms at 2.0: the length is divided by the
        // speed, and fractions are dropped.
        QTest::newRow("at double speed") << "8D" << 0 << true << 1 << 50 << 93 << "2.0";
    }
    void audition_stepsFromNoteToNote() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, forward);
        QFETCH(int, caretAfter);
        QFETCH(int, note);
        QFETCH(int, ms);
        QFETCH(QString, speed);
        w().NoteSpeed->setText(speed);
        SetField(text, caret);
        output_->clear();
        w().StepToNote(forward);
        QCOMPARE(Caret(), caretAfter);
        QCOMPARE(w().Audition().note(), note);
        if (note < 0) {
            QCOMPARE(NotesStarted(), std::vector<int>{});
            // With no note sounding there is no duration, lit key or note-off to check.
            return;
        }
        QCOMPARE(NotesStarted(), std::vector<int>{note});
        QCOMPARE(w().Audition().soundingMs(), ms);
        QCOMPARE(w().KeyCan->litNotes(), std::vector<int>{note});
        // Its time up, the note ends and its key goes dark.
        w().Audition().End();
        QCOMPARE(output_->events().back(), (RecordingOutput::Event{Kind::NoteOff, note, 0}));
        QCOMPARE(w().KeyCan->litNotes(), std::vector<int>{});
    }

    // A text too long to parse at once is parsed on the worker: the caret stays until it is in.
    void audition_waitsForTheParseOfALongText() {
        w().Parse().setParseHereLimit(0);
        SetField(QStringLiteral("CDE"), 0);
        output_->clear();
        w().StepToNote(true);
        QCOMPARE(Caret(), 0);
        QCOMPARE(NotesStarted(), std::vector<int>{});
        // A step without a parse does nothing, so the lambda tries again at each poll. The check
        // of the caret keeps it from stepping once more after the first success, which would play
        // E as well.
        const auto stepped = [this] {
            if (Caret() == 0) {
                w().StepToNote(true);
            }
            return Caret() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stepped(), 10000);
        QCOMPARE(NotesStarted(), std::vector<int>{50});
    }

    void audition_altArrowsStepAndEndTheLastNote() {
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
        SetField(QStringLiteral("CDE"), 0);
        output_->clear();
        QTest::keyClick(w().EditField2, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Caret(), 1);
        QTest::keyClick(w().EditField2, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Caret(), 0);
        // The note-off of D comes before the note-on of C: a step ends the note before it. C is
        // still sounding at this point.
        QCOMPARE(output_->events(),
                 (std::vector<RecordingOutput::Event>{
                     {Kind::NoteOn, 50, 100}, {Kind::NoteOff, 50, 0}, {Kind::NoteOn, 48, 100}}));
        // The arrow keys moved the caret and played, but typed nothing.
        QCOMPARE(Text(), QStringLiteral("CDE"));
    }

    // ---- Focus

    void focus_returnsToTheFieldAfterAControl_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("play and stop") << "PushButton1";
        QTest::newRow("instrument list") << "ListBox1";
        QTest::newRow("sound only") << "CheckBox1";
        QTest::newRow("computer keys") << "KeysCB";
    }
    void focus_returnsToTheFieldAfterAControl() {
        QFETCH(QString, control);
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
        auto* widget = w().content()->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        if (widget == w().ListBox1) {
            // In a Qt list the viewport receives the mouse, and visualItemRect() is given in its
            // coordinates, so the click goes there and not to the list itself.
            QWidget* rows = w().ListBox1->viewport();
            const QPoint row = w().ListBox1->visualItemRect(w().ListBox1->item(2)).center();
            QTest::mouseClick(rows, Qt::LeftButton, {}, row);
            QCOMPARE(w().ListBox1->currentRow(), 2);
        } else {
            // Eight pixels from the left edge hits the small box of a check box, and it is inside
            // the push button as well.
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
        }
        QCOMPARE(QApplication::focusWidget(), w().EditField2);
        QTest::keyClick(w().EditField2, ',');
        QVERIFY(Text().contains(QLatin1Char(',')));
    }

    void focus_returnsToTheFieldAfterACancelledImport() {
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().ListBox1->setFocus();
        // A reference to the function that runs an import, shared by all windows. Replacing it
        // lets the test answer for the import; an empty result means cancelled.
        auto& runner = MusicWindow::ImportRunner();
        const auto kept = runner;
        runner = [](QWidget*, const QString&, std::int32_t) { return QString(); };
        w().ImportFile(QStringLiteral("song.mid"));
        // Put back before the check, because a failing QCOMPARE leaves the test at once and the
        // replacement would stay for later tests.
        runner = kept;
        QCOMPARE(QApplication::focusWidget(), w().EditField2);
    }

    // ---- Long imported strings are taken over character for character.

    void import_longResultIsTakenOverExactly_data() {
        QTest::addColumn<QString>("music");
        const auto repeated = [](const QString& piece, qsizetype chars) {
            QString text;
            // Adds whole pieces until the length is reached, so the text may be a little longer
            // than `chars` but does not end inside a piece.
            while (text.size() < chars) {
                text += piece;
            }
            return text;
        };
        QTest::newRow("100 KB on one line")
            << repeated(MusicWindow::DefaultMusicString(), 100 * 1024);
        QTest::newRow("1 MB on one line") << repeated(QStringLiteral("O4CDEFGAB8>C<"), 1024 * 1024);
        // Mixed line endings must come back as they were, not turned into a single kind.
        QTest::newRow("CR LF, CR and LF")
            << repeated(QStringLiteral("O4CDE\r\nFGA\rB\n"), 8 * 1024);
        QTest::newRow("japanese") << repeated(QStringLiteral("ドレミファソラシ"), 8 * 1024);
    }
    void import_longResultIsTakenOverExactly() {
        QFETCH(QString, music);
        // The music is followed by a BPM of 144 and program 0, so the tempo and the instrument
        // keep their opening values.
        w().TakeImportResult(music + QStringLiteral("@@@@@144@@@@@0"));
        // Long strings go in over several turns of the event loop. This puts the rest in now;
        // without it the text could still be incomplete and read-only.
        w().EditField2->finishSetting();
        QCOMPARE(Text().size(), music.size());
        QVERIFY(Text() == music);
        // Typing in the middle lands where the caret is and leaves the rest as it was.
        const int middle = static_cast<int>(music.size() / 2);
        // The caret offset counts characters, which the row with Japanese text puts to the test:
        // the five letters must land exactly at the middle.
        w().EditField2->setFocus();
        w().EditField2->setCaretOffset(middle);
        QTest::keyClicks(w().EditField2, QStringLiteral("CDEFG"));
        QVERIFY(Text() == music.left(middle) + QStringLiteral("CDEFG") + music.mid(middle));
    }
};

// Static members of type QString need a definition outside the class. The captions are how the
// tests tell the two states apart: kPlay when idle, kStop while playing or waiting for a parse.
const QString MusicWindowTest::kPlay = QStringLiteral("再生");
const QString MusicWindowTest::kStop = QStringLiteral("停止");

// Creates the application before the test object, as the widgets made in init() need one. The moc
// include below belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(MusicWindowTest)
#include "MusicWindowTest.moc"
