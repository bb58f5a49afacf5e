// The application shell: globals, file type, menus and Edit commands, the welcome and About
// window, start-up order, the sound message, and Japanese text that renders.
#include "app/App.h"

#include "MissingGlyphs.h"
#include "app/LinkLabel.h"
#include "app/MenuBar1.h"
#include "app/Window2.h"
#include "common/FileTypes1.h"
#include "common/MessageBoxes.h"
#include "common/Module1.h"
#include "common/PictureCanvas.h"
#include "editor/ComputerKeyboardPiano.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PianoRollView.h"
#include "editor/PianoRollWindow.h"
#include "sound/SoundStatus.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <chrono>
#include <future>

using korrin::App;
using korrin::MenuBar1;
using korrin::MusicWindow;
using korrin::Window2;
using korrin::test::MissingGlyphs;

namespace {

// The SoundFont "loads" until the test lets it finish, so the editor is seen open while the
// sound is still loading however slow the machine. The bound only keeps a failed test from
// hanging at exit.
std::promise<void> gSoundLoadGate;
// The loader waits on this shared future while the test holds the promise. A promise takes its
// value once, and a second set_value throws std::future_error, so only open_welcomeThenEditor may
// open the gate. The order of these two globals matters too: the promise has to exist before its
// future is taken.
std::shared_future<void> gSoundLoaded = gSoundLoadGate.get_future().share();

// Takes the place of the real message boxes for the whole run, so no modal box can halt a test
// waiting for a click. Warn only appends to `messages`; a test that counts messages has to clear
// the list first or know what is in it. Questions are answered but not recorded.
class RecordingMessageBoxes : public korrin::MessageBoxes {
public:
    struct Message {
        // Kept only to compare with an expected window. It is a plain pointer and may outlive the
        // widget, so it must not be dereferenced later.
        QWidget* parent;
        QString title;
        QString text;
    };
    void Warn(QWidget* parent, const QString& title, const QString& text) override {
        messages.push_back({parent, title, text});
    }
    // Changes the tests made are dropped when a question asks first (保存しない).
    int Ask(QWidget*, const QString&, const QString&, const QStringList& buttons, int) override {
        // The answer is the caption's position among the buttons the question offers, so it does
        // not depend on their order: with the caption second in the list this returns 1. A
        // question without that caption gets -1.
        return static_cast<int>(buttons.indexOf(QStringLiteral("保存しない")));
    }
    std::vector<Message> messages;
};

// The loader that main hands to App. It blocks until the gate opens, then reports a missing
// SoundFont: a null first member and the text that ProblemText makes for that state. The result of
// wait_for is not looked at, so after 60 seconds the same answer comes back even if no test opened
// the gate.
korrin::SoundSetup::Result SlowMissingSoundFont() {
    gSoundLoaded.wait_for(std::chrono::seconds(60));
    korrin::SoundStatus status;
    status.state = korrin::SoundState::NoSoundFont;
    status.detail = "No General MIDI SoundFont was found.";
    return {nullptr, korrin::SoundSetup::ProblemText(status)};
}

// A point on the window's own background, clear of every control.
const QPoint kWindowBackground(325, 80);

} // namespace

// QtTest runs the private slots in the order they are declared, and these tests rely on it. They
// share one App, its menu bar, the recorded messages and the editor that the first test opens,
// which many later ones fetch with MusicWindow::Existing(). The test that quits has to stay last.
class AppTest : public QObject {
    Q_OBJECT

private:
    RecordingMessageBoxes boxes_;
    // The addresses Window2 was asked to open, in order. Tests that compare the list clear it
    // first.
    QStringList opened_;

    MenuBar1* Bar() { return App::Instance()->MenuBar(); }

private slots:
    void initTestCase() {
        // Both hooks are set before the first test, since that one already opens windows and
        // provokes a message. With the opener replaced, a click on a link ends up in `opened_` and
        // starts no browser or mail program.
        korrin::MessageBoxes::Install(&boxes_);
        Window2::UrlOpener() = [this](const QUrl& url) { opened_ << url.toString(); };
    }
    // Taken out again because `boxes_` dies with this object, and main destroys the test before
    // the App.
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }

    // ---- Start-up order, and the sound message once the editor is open. First, so that the
    // SoundFont is still loading when the editor opens.

    void open_welcomeThenEditor() {
        bool welcomeFirst = false;
        // The timer can fire only while Event_Open runs an event loop of its own, with the welcome
        // window up. If Event_Open returned at once, or opened the editor before 200 ms had
        // passed, `welcomeFirst` would still be false at the check below. The lambda uses a local
        // by reference, which holds because that check comes after Event_Open returns.
        QTimer::singleShot(200, [&] {
            welcomeFirst = Window2::Existing() != nullptr && Window2::Existing()->isVisible() &&
                           Window2::Existing()->mWelcome && MusicWindow::Existing() == nullptr;
        });
        App::Instance()->Event_Open();
        QVERIFY(welcomeFirst);
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->ApplyPB->isVisible());
        QCOMPARE(editor->menuWidget(), Bar());
        // The SoundFont is still loading; the editor did not wait for it.
        QCoreApplication::processEvents();
        // The loader is still held at the gate, so even after the pending events are handled there
        // must be no message. Opening the gate any earlier would make this check prove nothing.
        QVERIFY(boxes_.messages.empty());
        gSoundLoadGate.set_value();
        // The message comes through the event loop some time after the gate opens, so this macro
        // keeps handling events for up to 5 seconds. A plain QCOMPARE would look too soon.
        QTRY_COMPARE_WITH_TIMEOUT(boxes_.messages.size(), 1u, 5000);
        QCOMPARE(boxes_.messages[0].parent, editor);
        QVERIFY(boxes_.messages[0].text.contains(QStringLiteral("SoundFontが見つからない")));
        QVERIFY(boxes_.messages[0].text.contains(QStringLiteral("編集はこのまま続けられます")));
        // The load's own notice and the editor's opening both ask for the message: one shows.
        QCoreApplication::processEvents();
        QCOMPARE(boxes_.messages.size(), 1u);
        // Editing keeps working.
        editor->OctBB_Action(4);
        QVERIFY(editor->EditField2->toPlainText().startsWith(QStringLiteral("O4")));
    }

    // The state travels as an int and is cast back in the test. An empty `missing` marks the row
    // for which no text at all is expected.
    void soundProblem_saysWhatIsMissingAndHowToFixIt_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("fix");
        QTest::newRow("no SoundFont")
            << int(korrin::SoundState::NoSoundFont) << "SoundFontが見つからない"
            << "fluid-soundfont-gm";
        QTest::newRow("no audio device")
            << int(korrin::SoundState::NoAudioDevice) << "オーディオ出力装置を開けない"
            << "PulseAudio";
        QTest::newRow("ok") << int(korrin::SoundState::Ok) << ""
                            << "";
    }
    void soundProblem_saysWhatIsMissingAndHowToFixIt() {
        QFETCH(int, state);
        QFETCH(QString, missing);
        QFETCH(QString, fix);
        korrin::SoundStatus status;
        status.state = static_cast<korrin::SoundState>(state);
        // The detail is an arbitrary technical message. The test looks for it in the finished
        // text, to show that ProblemText passes the cause on beside its Japanese explanation.
        status.detail =
            state == int(korrin::SoundState::Ok) ? "" : "pulseaudio: connection refused";
        const QString text = korrin::SoundSetup::ProblemText(status);
        // The Ok row ends here: working sound must give an empty text, so the sentences checked
        // below cannot be asked of it.
        if (missing.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        QVERIFY(text.contains(missing));
        QVERIFY(text.contains(fix));
        QVERIFY(text.contains(QStringLiteral("編集はこのまま続けられます")));
        QVERIFY(text.contains(QStringLiteral("pulseaudio: connection refused")));
    }

    // Runs after the editor was opened, so it also shows that opening it leaves these globals at
    // their first values: gCodeWinRef holds one entry, and that entry is null.
    void globals_atStart() {
        QVERIFY(korrin::gEOM.isEmpty());
        QCOMPARE(korrin::gCodeWinRef.size(), 1u);
        QVERIFY(korrin::gCodeWinRef.front().isNull());
    }

    void fileType_mid() {
        // A reference on purpose. The last check compares addresses, so ByName has to return this
        // very object, and a local copy would never match.
        const korrin::FileType& mid = App::Instance()->FileTypes().pMid;
        QCOMPARE(mid.name, QStringLiteral("mid"));
        QCOMPARE(mid.extensions, QStringList{QStringLiteral(".mid")});
        QCOMPARE(mid.macType, QStringLiteral("midi"));
        QVERIFY(mid.macCreator.isEmpty());
        QCOMPARE(mid.DialogFilter(), QStringLiteral("mid (*.mid)"));
        // The type is named "mid" but looked up as "MID", so the lookup must ignore case.
        QCOMPARE(App::Instance()->FileTypes().ByName(QStringLiteral("MID")), &mid);
    }

    void menus_itemsInOrder() {
        QMenu* file = Bar()->FileMenu();
        QMenu* edit = Bar()->EditMenu();
        QCOMPARE(file->title(), QStringLiteral("ファイル"));
        QCOMPARE(edit->title(), QStringLiteral("編集"));
        QCOMPARE(Bar()->actions().size(), 5);
        QCOMPARE(Bar()->actions().at(0), file->menuAction());
        QCOMPARE(Bar()->actions().at(1), edit->menuAction());
        QCOMPARE(Bar()->actions().at(2)->objectName(), QStringLiteral("ViewMenu"));
        QCOMPARE(Bar()->actions().at(2)->text(), QStringLiteral("表示"));
        QCOMPARE(Bar()->actions().at(3)->objectName(), QStringLiteral("KeysMenu"));
        QCOMPARE(Bar()->actions().last()->objectName(), QStringLiteral("HelpMenu"));
        QStringList names;
        for (QAction* action : edit->actions()) {
            // Separators are actions too and have object names here, so the comparison also fixes
            // where each one stands. A separator without a name would appear as an empty string
            // and fail the test.
            names << action->objectName();
        }
        QCOMPARE(names,
                 (QStringList{"EditUndo", "EditRedo", "UntitledMenu1", "EditCut", "EditCopy",
                              "EditPaste", "EditClear", "UntitledMenu0", "EditSelectAll",
                              "EditPreferencesSeparator", "EditPreferences", "UntitledSeparator",
                              "AppleAboutKorrinMusic", "EditTransposeSeparator", "EditSemitoneUp",
                              "EditSemitoneDown", "EditOctaveUp", "EditOctaveDown"}));
        QStringList fileNames;
        for (QAction* action : file->actions()) {
            fileNames << action->objectName();
        }
        // The file commands, then the export commands; Quit stays last.
        QCOMPARE(fileNames,
                 (QStringList{"FileNew", "FileOpen", "FileRecent", "FileOpenSeparator", "FileSave",
                              "FileSaveAs", "FileSaveSeparator", "FileExportMidi", "FileExportWav",
                              "FileExportPianoRoll", "FileExportSeparator", "FileQuit"}));
    }

    // `name` is the key given to MenuBar1::Item, the same names that menus_itemsInOrder reads as
    // object names. An empty QKeySequence is an expectation as well: the item must have no
    // shortcut.
    void menus_captionsAndShortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("new") << "FileNew"
                             << "新規" << QKeySequence(QStringLiteral("Ctrl+N"));
        QTest::newRow("open") << "FileOpen"
                              << "開く..." << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("recent") << "FileRecent"
                                << "最近使ったファイル" << QKeySequence();
        QTest::newRow("save") << "FileSave"
                              << "保存" << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("save as") << "FileSaveAs"
                                 << "名前を付けて保存..."
                                 << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
        QTest::newRow("export midi") << "FileExportMidi"
                                     << "MIDIファイルに書き出す..." << QKeySequence();
        QTest::newRow("export wav") << "FileExportWav"
                                    << "WAVファイルに書き出す..." << QKeySequence();
        QTest::newRow("export piano roll")
            << "FileExportPianoRoll"
            << "ピアノロールを画像として書き出し..." << QKeySequence();
        QTest::newRow("view piano roll")
            << "ViewPianoRoll"
            << "ピアノロール" << QKeySequence(QStringLiteral("Ctrl+R"));
        QTest::newRow("quit") << "FileQuit"
                              << "&Quit" << QKeySequence(QStringLiteral("Ctrl+Q"));
        QTest::newRow("undo") << "EditUndo"
                              << "取り消し" << QKeySequence(QStringLiteral("Ctrl+Z"));
        QTest::newRow("redo") << "EditRedo"
                              << "やり直し" << QKeySequence(QStringLiteral("Ctrl+Shift+Z"));
        QTest::newRow("cut") << "EditCut"
                             << "カット" << QKeySequence(QStringLiteral("Ctrl+X"));
        QTest::newRow("copy") << "EditCopy"
                              << "コピー" << QKeySequence(QStringLiteral("Ctrl+C"));
        QTest::newRow("paste") << "EditPaste"
                               << "ペースト" << QKeySequence(QStringLiteral("Ctrl+V"));
        QTest::newRow("clear") << "EditClear"
                               << "消去" << QKeySequence();
        QTest::newRow("select all") << "EditSelectAll"
                                    << "すべてを選択" << QKeySequence(QStringLiteral("Ctrl+A"));
        QTest::newRow("settings") << "EditPreferences"
                                  << "設定..." << QKeySequence(QStringLiteral("Ctrl+,"));
        QTest::newRow("about") << "AppleAboutKorrinMusic"
                               << "KorrinMusicについて..." << QKeySequence();
        QTest::newRow("semitone up") << "EditSemitoneUp"
                                     << "半音上げる" << QKeySequence(QStringLiteral("Ctrl+Up"));
        QTest::newRow("semitone down") << "EditSemitoneDown"
                                       << "半音下げる" << QKeySequence(QStringLiteral("Ctrl+Down"));
        QTest::newRow("octave up")
            << "EditOctaveUp"
            << "1オクターブ上げる" << QKeySequence(QStringLiteral("Ctrl+Shift+Up"));
        QTest::newRow("octave down")
            << "EditOctaveDown"
            << "1オクターブ下げる" << QKeySequence(QStringLiteral("Ctrl+Shift+Down"));
        QTest::newRow("guide") << "HelpGuide"
                               << "ユーザーガイド" << QKeySequence(QStringLiteral("F1"));
        QTest::newRow("shortcuts") << "HelpShortcuts"
                                   << "キーボードショートカット" << QKeySequence();
        QTest::newRow("help about") << "HelpAbout"
                                    << "KorrinMusicについて..." << QKeySequence();
    }
    void menus_captionsAndShortcuts() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QAction* item = Bar()->Item(name);
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), caption);
        // QAction::shortcut() returns only the first of an action's shortcuts. Redo has two, so
        // its second one is checked in menus_redoAlsoOnCtrlY.
        QCOMPARE(item->shortcut(), shortcut);
        // Undo and Redo are enabled only when there is something to undo or redo.
        if (name != QLatin1String("EditUndo") && name != QLatin1String("EditRedo")) {
            QVERIFY(item->isEnabled());
        }
    }

    void viewPianoRoll_opensTheRollOfTheEditorsText() {
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        editor->EditField2->setPlainText(QStringLiteral("O4 CDE"));
        Bar()->Item(QStringLiteral("ViewPianoRoll"))->trigger();
        korrin::PianoRollWindow& roll = editor->PianoRoll();
        QVERIFY(roll.isVisible());
        // C, D and E make three entries; the octave command O4 and the space add none.
        QCOMPARE(roll.View().model().EntryCount(), std::size_t{3});
        roll.close();
    }

    void menus_redoAlsoOnCtrlY() {
        QCOMPARE(Bar()->Item(QStringLiteral("EditRedo"))->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                      QKeySequence(QStringLiteral("Ctrl+Y"))}));
    }

    // One settings dialog, however often the item is chosen.
    void menus_settingsOpensOneDialog() {
        Bar()->Item(QStringLiteral("EditPreferences"))->trigger();
        // Reached only because the first trigger returns while the dialog is still open. The
        // second must bring no further dialog.
        Bar()->Item(QStringLiteral("EditPreferences"))->trigger();
        QList<QWidget*> dialogs;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only visible windows count, since a dialog that was closed earlier may still exist
            // as a hidden top-level widget.
            if (window->objectName() == QLatin1String("SettingsDialog") && window->isVisible()) {
                dialogs << window;
            }
        }
        QCOMPARE(dialogs.size(), 1);
        dialogs.front()->close();
    }

    // Undo and Redo act on the editor's history, also while another control has the focus,
    // and are enabled only when they can do something.
    void editCommands_undoAndRedoTheMusicString() {
        // A new editor starts with an empty history, so both items must be disabled at first,
        // whatever earlier tests did to the shared editor.
        MusicWindow editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.EditField2->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor.EditField2);
        QAction* undo = Bar()->Item(QStringLiteral("EditUndo"));
        QAction* redo = Bar()->Item(QStringLiteral("EditRedo"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        const QString before = editor.EditField2->toPlainText();
        // Three key presses, yet one undo below restores `before` and leaves nothing more to undo,
        // so a run of typing has to be merged into a single history step.
        QTest::keyClicks(editor.EditField2, QStringLiteral("CDE"));
        const QString typed = editor.EditField2->toPlainText();
        QVERIFY(undo->isEnabled());
        // With the focus on TempoSD there is no focused text field for Undo to act on. The command
        // still has to reach the editor's history, unlike in editCommands_actOnTheFocusedField,
        // where the focused field undoes its own change.
        editor.TempoSD->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor.TempoSD);
        undo->trigger();
        QCOMPARE(editor.EditField2->toPlainText(), before);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(editor.EditField2->toPlainText(), typed);
        QVERIFY(!redo->isEnabled());
    }

    // The transpose items move the selection, or the whole music string, in one undo step, and
    // leave the rewritten bytes selected. Offsets are characters; the Japanese ones are three
    // bytes each in the text the notes are found in.
    void transpose_selectionOrAll_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedTo");
        QTest::newRow("all up") << "EditSemitoneUp"
                                << "O4CDE" << 1 << 1 << "O4C#D#F" << 1;
        QTest::newRow("all down") << "EditSemitoneDown"
                                  << "O4C#D#F" << 0 << 0 << "O4CDE" << 0;
        // Characters 2 to 5 are CDE. The rewrite raises the octave with > and brings it back with
        // <, so the unselected F keeps its pitch. Two characters are added, and the selection's
        // end moves from 5 to 7.
        QTest::newRow("selection up an octave") << "EditOctaveUp"
                                                << "O4CDE F" << 2 << 5 << "O4>CDE< F" << 7;
        // CDE is at characters 3 to 6 but at bytes 9 to 12 in UTF-8, so offsets must be converted
        // both ways. C#D#F has five characters, which puts the new end at 3 + 5 = 8.
        QTest::newRow("after Japanese") << "EditSemitoneUp"
                                        << "ドレミCDE ファ" << 3 << 6 << "ドレミC#D#F ファ" << 8;
        // Without a selection the octave command itself is rewritten, O5 to O4, so the D on the
        // next line follows without any change of its own. The expected text also requires the
        // \r\n line break to survive.
        QTest::newRow("down an octave") << "EditOctaveDown"
                                        << "ドレミ O5C\r\nD" << 0 << 0 << "ドレミ O4C\r\nD" << 0;
    }
    void transpose_selectionOrAll() {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        QFETCH(int, expectedTo);
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        korrin::MusicStringField& field = *editor->EditField2;
        field.setPlainText(text);
        // Set after the text, because the offsets refer to the new string.
        field.setTextCursor({from, to});
        Bar()->Item(item)->trigger();
        QCOMPARE(field.toPlainText(), expected);
        QCOMPARE(field.textCursor().selectionStart(), from);
        QCOMPARE(field.textCursor().selectionEnd(), expectedTo);
        // One undo has to bring back the complete earlier text, however many notes were rewritten.
        editor->History().Undo();
        QCOMPARE(field.toPlainText(), text);
    }

    // The shortcuts reach the menu while the field has the focus (it does not take them).
    void transpose_shortcutsFromTheField() {
        MusicWindow* editor = MusicWindow::Existing();
        editor->activateWindow();
        // Menu shortcuts are matched only for the active window, so the test has to wait for
        // activation and focus before it sends keys.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        korrin::MusicStringField& field = *editor->EditField2;
        field.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &field);
        field.setPlainText(QStringLiteral("O4C"));
        QTest::keyClick(&field, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(field.toPlainText(), QStringLiteral("O4C#"));
        // Works on the result of the first key: O4C became O4C#, and an octave up now turns O4
        // into O5 and leaves the C# as it is.
        QTest::keyClick(&field, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field.toPlainText(), QStringLiteral("O5C#"));
    }

    // A note that would leave MIDI 0-127 stays, and the user is told in Japanese.
    void transpose_keptNotesAreReported() {
        korrin::MusicStringField& field = *MusicWindow::Existing()->EditField2;
        // The C after the four L's is already the lowest note, MIDI 0, and a semitone down would
        // make it -1. The D goes from 2 to 1, which is C#, so exactly one note is kept.
        field.setPlainText(QStringLiteral("LLLLC D"));
        field.setTextCursor({0, 0});
        // Messages from earlier tests, such as the one about the sound, are still in the list and
        // would spoil the count below.
        boxes_.messages.clear();
        Bar()->Item(QStringLiteral("EditSemitoneDown"))->trigger();
        QCOMPARE(field.toPlainText(), QStringLiteral("LLLLC C#"));
        QCOMPARE(boxes_.messages.size(), std::size_t{1});
        QVERIFY2(boxes_.messages.front().text.contains(QStringLiteral("1個の音符")),
                 qPrintable(boxes_.messages.front().text));
        boxes_.messages.clear();
    }

    // The Edit commands work on the text field that has the focus.
    void editCommands_actOnTheFocusedField() {
        // Plain Qt fields in a window that is not the editor, to show that the commands depend on
        // the focus alone. Both fields are children of the window and are deleted with it.
        QWidget window;
        auto* line = new QLineEdit(QStringLiteral("CDEFG"), &window);
        auto* music = new QPlainTextEdit(QStringLiteral("O4AB"), &window);
        music->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        line->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), line);
        Bar()->Item(QStringLiteral("EditSelectAll"))->trigger();
        QCOMPARE(line->selectedText(), QStringLiteral("CDEFG"));
        Bar()->Item(QStringLiteral("EditCut"))->trigger();
        QCOMPARE(line->text(), QString());
        Bar()->Item(QStringLiteral("EditPaste"))->trigger();
        // The second paste gives Undo a step of its own to take back: CDEFGCDEFG becomes CDEFG,
        // not an empty line.
        Bar()->Item(QStringLiteral("EditPaste"))->trigger();
        QCOMPARE(line->text(), QStringLiteral("CDEFGCDEFG"));
        Bar()->Item(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(line->text(), QStringLiteral("CDEFG"));

        music->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), music);
        QTextCursor cursor = music->textCursor();
        cursor.setPosition(0);
        // Moving the position with KeepAnchor selects characters 0 to 2, the "O4".
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        music->setTextCursor(cursor);
        Bar()->Item(QStringLiteral("EditCopy"))->trigger();
        // Clear must leave the clipboard alone. The paste that follows gives O4AB only if Copy
        // replaced the earlier CDEFG and Clear did not touch the copied O4.
        Bar()->Item(QStringLiteral("EditClear"))->trigger();
        QCOMPARE(music->toPlainText(), QStringLiteral("AB"));
        Bar()->Item(QStringLiteral("EditPaste"))->trigger();
        QCOMPARE(music->toPlainText(), QStringLiteral("O4AB"));
        QCOMPARE(line->text(), QStringLiteral("CDEFG"));
    }

    // ---- Welcome and About window

    void window2_content() {
        // The QPointer becomes null when the window is deleted, which is how the tests see that
        // closing ended the instance. Deletion may come later through the event loop, hence
        // QTRY_VERIFY at the end.
        QPointer<Window2> window = Window2::Instance();
        QCOMPARE(window->size(), QSize(330, 151));
        QCOMPARE(window->windowTitle(), QStringLiteral("KorrinMusic"));
        QCOMPARE(window->palette().color(QPalette::Window), QColor(255, 255, 255));
        QVERIFY(!window->mWelcome);
        // The two literals are joined at compile time, so KORRIN_VERSION has to be a macro that
        // expands to a string literal.
        QCOMPARE(window->StaticText4->text(), QStringLiteral("v" KORRIN_VERSION));
        QVERIFY(!window->StaticText4->text().contains(QLatin1Char(' ')));
        QVERIFY(window->StaticText3->text().startsWith(QStringLiteral("mailto:")));
        QVERIFY(window->StaticText2->text().startsWith(QStringLiteral("https://")));
        QCOMPARE(window->StaticText1->geometry(), QRect(-29, 130, 347, 20));
        QCOMPARE(window->Canvas1->geometry(), QRect(10, 8, 64, 64));
        QCOMPARE(window->Canvas2->geometry(), QRect(80, 0, 240, 69));
        // Each picture has exactly the size of its canvas above, so neither needs scaling or
        // leaves a border.
        QCOMPARE(window->Canvas1->backdrop().size(), QSize(64, 64));
        QCOMPARE(window->Canvas2->backdrop().size(), QSize(240, 69));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void window2_linksLightUpUnderThePointer() {
        Window2* window = Window2::Instance();
        for (korrin::LinkLabel* link : {window->StaticText2, window->StaticText3}) {
            // The events are sent straight to the label, so the result does not depend on where
            // the real pointer is. sendEvent returns after they are handled, and the colours can
            // be checked at once.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(link, &enter);
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            QVERIFY(link->font().underline());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 0));
            QVERIFY(!link->font().underline());
        }
        window->close();
    }

    void welcome_closesItselfAfter1500msAndIgnoresClicks() {
        QPointer<Window2> window = Window2::Instance();
        opened_.clear();
        bool visibleAfterClick = false;
        // Welcome() blocks until the window closes, so the clicks have to come from a timer that
        // fires in its event loop. The background click and Escape must do nothing, while the two
        // links still open their addresses, web page first.
        QTimer::singleShot(300, [&] {
            QTest::mouseClick(window, Qt::LeftButton, {}, kWindowBackground);
            QTest::keyClick(window, Qt::Key_Escape);
            QTest::mouseClick(window->StaticText2, Qt::LeftButton);
            QTest::mouseClick(window->StaticText3, Qt::LeftButton);
            visibleAfterClick = window && window->isVisible();
        });
        QElapsedTimer clock;
        clock.start();
        window->Welcome();
        const qint64 elapsed = clock.elapsed();
        QVERIFY(visibleAfterClick);
        // Had a click or Escape closed the window, the time would be near 300 ms. The upper bound
        // leaves a slow machine one second.
        QVERIFY2(elapsed >= 1500 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QCOMPARE(opened_, (QStringList{Window2::kWebPage, Window2::kMailLink}));
        QTRY_VERIFY(window.isNull()); // closing ended the instance
    }

    void about_staysUntilClicked() {
        QPointer<Window2> window = Window2::Instance();
        opened_.clear();
        bool visibleLater = false;
        // 1800 ms is past the 1500 ms after which the welcome form closes itself, so a window
        // still visible now has no such timer. The background click comes last because it closes
        // the window and lets the blocking action below return.
        QTimer::singleShot(1800, [&] {
            QTest::mouseClick(window->StaticText2, Qt::LeftButton);
            visibleLater = window && window->isVisible();
            QTest::mouseClick(window, Qt::LeftButton, {}, kWindowBackground);
        });
        QVERIFY(App::Instance()->AppleAboutKorrinMusic_Action());
        QVERIFY(visibleLater);
        QCOMPARE(opened_, QStringList{Window2::kWebPage});
        QTRY_VERIFY(window.isNull());
    }

    // The menu item and the editor's check box are one setting, whichever is used.
    void computerKeys_itemAndCheckBoxGoTogether() {
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        QAction* item = Bar()->Item(QStringLiteral("KeysComputerPiano"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        // Each side is operated once: the menu item switches the keys on, the check box switches
        // them off. Both directions are covered, and the setting is off again for the tests that
        // follow.
        item->trigger();
        QVERIFY(editor->KeysCB->isChecked());
        QVERIFY(editor->ComputerKeys().isOn());
        editor->KeysCB->click();
        QVERIFY(!item->isChecked());
        QVERIFY(!editor->ComputerKeys().isOn());
    }

    void contextualClick_inTheEditorShowsTheEditMenu() {
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        // A scroll area gets its mouse events on the viewport, so the click is sent there and not
        // to the field itself.
        QTest::mouseClick(editor->EditField2->viewport(), Qt::RightButton, {}, QPoint(8, 8));
        QTRY_VERIFY(Bar()->EditMenu()->isVisible());
        // An open popup menu would take the input meant for later tests.
        Bar()->EditMenu()->hide();
    }

    // Every text the user sees is drawn with real glyphs, Japanese included.
    void japaneseText_rendersEverywhere() {
        MusicWindow* editor = MusicWindow::Existing();
        QVERIFY(editor != nullptr);
        QStringList missing;
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            missing << MissingGlyphs(label->text(), label->font());
        }
        for (QAbstractButton* button : editor->findChildren<QAbstractButton*>()) {
            missing << MissingGlyphs(button->text(), button->font());
            missing << MissingGlyphs(button->toolTip(), QApplication::font("QToolTip"));
        }
        // Entries of the combo box and the list are not child widgets, so findChildren cannot
        // reach them and they are walked by index.
        for (int i = 0; i < editor->NoteLenPM->count(); ++i) {
            missing << MissingGlyphs(editor->NoteLenPM->itemText(i), editor->NoteLenPM->font());
        }
        for (int i = 0; i < editor->ListBox1->count(); ++i) {
            missing << MissingGlyphs(editor->ListBox1->item(i)->text(), editor->ListBox1->font());
        }
        missing << MissingGlyphs(editor->windowTitle(), QApplication::font());
        // The appended kana make sure the field's font is tried with Japanese even when the
        // current music string has none.
        missing << MissingGlyphs(editor->EditField2->toPlainText() + QStringLiteral("ドレミ"),
                                 editor->EditField2->font());
        for (QAction* action : Bar()->findChildren<QAction*>()) {
            missing << MissingGlyphs(action->text(), Bar()->font());
        }
        Window2* about = Window2::Instance();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            missing << MissingGlyphs(label->text(), label->font());
        }
        about->close();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // Takes away the editor the other tests use, so it has to run last. If unsaved changes raise a
    // question, RecordingMessageBoxes answers that they are dropped, and quitting goes on.
    void quit_closesTheEditor() {
        QPointer<MusicWindow> editor = MusicWindow::Existing();
        Bar()->Item(QStringLiteral("FileQuit"))->trigger();
        // Either outcome counts, deleted or just hidden. The null test comes first so that a
        // deleted window is not asked for its visibility.
        QTRY_VERIFY(editor.isNull() || !editor->isVisible());
    }
};

int main(int argc, char** argv) {
    // The App has to exist before the test object and its widgets, and must outlive them. Passing
    // the loader keeps the run independent of the SoundFonts and audio devices on the machine.
    App app(argc, argv, SlowMissingSoundFont);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
