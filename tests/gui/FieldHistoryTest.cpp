// Undo and redo in the editor window through its real widgets: every kind of change of the
// music string is one step, an import's step carries its tempo and instrument, and a long
// import that goes in by pieces is still one step.
#include "editor/FieldHistory.h"

#include "RecordingOutput.h"
#include "editor/BevelButton.h"
#include "editor/InstrumentList.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "smf/ImportDialogRules.h"

#include <QApplication>
#include <QClipboard>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <vector>

using korrin::FieldHistory;
using korrin::MusicWindow;

namespace {

// Everything one undo step may have to bring back, taken as a snapshot so that two moments can be
// compared in one go.
struct State {
    QString text;
    int tempo = 0;
    int row = 0;
    bool operator==(const State&) const = default;
};

// QCOMPARE finds this overload through the namespace of State and prints both sides with it when
// they differ. The text is cut to 60 characters because the imports run to hundreds of thousands.
char* toString(const State& state) {
    return QTest::toString(QStringLiteral("\"%1\" tempo %2 row %3")
                               .arg(state.text.left(60))
                               .arg(state.tempo)
                               .arg(state.row));
}

// Builds the text an import dialog would hand over, using the program's own rules, so the tests
// enter through TakeImportResult just as a real import does.
QString ImportResult(const QString& music, const char* bpm, const char* program) {
    return QString::fromStdString(korrin::ImportResultText(music.toStdString(), bpm, program));
}

} // namespace

// Each test drives a shown window through key presses, clicks and calls, then compares snapshots
// from Now(). After the steps, CheckModelFollows compares the text the history keeps for itself
// with the text in the field.
class FieldHistoryTest : public QObject {
    Q_OBJECT

private:
    // Takes the place of the sound output. The window gets its address, so it is declared before
    // window_ and outlives it.
    korrin::test::RecordingOutput output_;
    std::unique_ptr<MusicWindow> window_;

    MusicWindow& w() { return *window_; }
    FieldHistory& History() { return w().History(); }
    State Now() {
        return {w().EditField2->toPlainText(), w().TempoSD->value(), w().ListBox1->currentRow()};
    }
    // The model's copy of the text must be the field's, or later steps land in the wrong place.
    void CheckModelFollows() {
        const std::u16string& shadow = History().document().text();
        QCOMPARE(QString::fromUtf16(shadow.data(), static_cast<qsizetype>(shadow.size())),
                 w().EditField2->toPlainText());
    }
    // Sends the key to the field and not to the history, so the tests also cover that the field
    // passes undo and redo on to the window.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(w().EditField2, key, modifiers);
    }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    // Takes the window back through `states` (newest last) with Ctrl+Z, and forward again,
    // alternating the two redo keys.
    void UndoAndRedoThrough(const std::vector<State>& states) {
        // The index is tested before it is lowered, so an unsigned one can count down to 0. With
        // four states the body sees 2, 1 and 0; the newest, 3, is where the window already stands.
        for (std::size_t i = states.size() - 1; i-- > 0;) {
            Undo();
            QCOMPARE(Now(), states[i]);
            CheckModelFollows();
        }
        QVERIFY(!History().canUndo());
        // One undo too many must change nothing.
        Undo();
        QCOMPARE(Now(), states.front());
        for (std::size_t i = 1; i < states.size(); ++i) {
            // State 1 comes back with Ctrl+Shift+Z, state 2 with Ctrl+Y, and so on.
            if (i % 2 == 0) {
                Key(Qt::Key_Y, Qt::ControlModifier);
            } else {
                Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            }
            QCOMPARE(Now(), states[i]);
            CheckModelFollows();
        }
        QVERIFY(!History().canRedo());
    }
    void FinishLongImport() {
        // The field takes the pieces on turns of the event loop; no clock involved.
        while (w().EditField2->isReadOnly()) {
            QCoreApplication::processEvents();
        }
    }

private slots:
    void init() {
        output_.clear();
        window_ = std::make_unique<MusicWindow>(&output_);
        w().show();
        // Key presses and the clipboard depend on an active window with the focus in the field, so
        // the test waits for that before it starts.
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
    }
    void cleanup() { window_.reset(); }

    void everyChangeIsOneStep() {
        // The order counts, since each change works on the text the one before left and the checks
        // below pick states by number. Neighbours of different kinds, such as typing after an
        // import, must not melt into one step.
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"typing", [&] { QTest::keyClicks(w().EditField2, QStringLiteral("CDE")); }},
            {"backspace twice",
             [&] {
                 Key(Qt::Key_Backspace, Qt::NoModifier);
                 Key(Qt::Key_Backspace, Qt::NoModifier);
             }},
            {"whole text set by code",
             [&] { w().EditField2->setPlainText(QStringLiteral("O4CDEFG")); }},
            {"octave button", [&] { QTest::mouseClick(w().OctBB[5], Qt::LeftButton); }},
            {"length button", [&] { QTest::mouseClick(w().LenBB[8], Qt::LeftButton); }},
            {"keyboard", [&] { w().KeyCan_WhatsNote(61, 250.0); }},
            {"paste",
             [&] {
                 QApplication::clipboard()->setText(QStringLiteral("8GAB"));
                 Key(Qt::Key_V, Qt::ControlModifier);
             }},
            {"import",
             [&] { w().TakeImportResult(ImportResult(QStringLiteral("O5ドレ\nC"), "120", "5")); }},
            {"typing after the import",
             [&] { QTest::keyClicks(w().EditField2, QStringLiteral("D")); }},
            {"empty import result",
             [&] { w().TakeImportResult(ImportResult(QString(), "90", "")); }},
            {"cancelled import", [&] { w().TakeImportResult(QStringLiteral("@@@@@@@@@@")); }},
            {"typing into the empty field",
             [&] { QTest::keyClicks(w().EditField2, QStringLiteral("8C")); }},
            {"selection typed over",
             [&] {
                 QTextCursor cursor = w().EditField2->textCursor();
                 cursor.setPosition(0);
                 cursor.setPosition(1, QTextCursor::KeepAnchor);
                 w().EditField2->setTextCursor(cursor);
                 QTest::keyClicks(w().EditField2, QStringLiteral("4"));
             }},
        };
        // Index 0 is the untouched window, so change number n, counted from 1, leads to states[n]
        // until the cancelled import, which adds none.
        std::vector<State> states{Now()};
        QVERIFY(!History().canUndo());
        for (const auto& [name, change] : changes) {
            change();
            const State now = Now();
            // A change that changed nothing adds no step.
            if (!(now == states.back())) {
                states.push_back(now);
            }
            CheckModelFollows();
        }
        // 13 changes, of which the cancelled import alone adds no state, plus the starting one: 1
        // + 12 = 13.
        QCOMPARE(states.size(), changes.size());
        // The import is the eighth change, so states[8] has to show the tempo worked out from 120
        // and row 5. Walking back and forth over it then proves that its step carries both along
        // with the text.
        QCOMPARE(states[8].tempo, korrin::MusicBox::CalcBPM2TEMPO(120));
        QCOMPARE(states[8].row, 5);
        QCOMPARE(states[10].text, QString());
        UndoAndRedoThrough(states);
    }

    void longImport_isOneStep_data() {
        QTest::addColumn<QString>("after");
        QTest::newRow("undone once it is in") << "wait";
        QTest::newRow("undone while it goes in") << "";
        QTest::newRow("a note button before it is in") << "button";
    }
    void longImport_isOneStep() {
        QFETCH(QString, after);
        QString big;
        // Adds whole copies until at least 204,800 characters are reached, enough for the field to
        // take the text in pieces.
        while (big.size() < 200 * 1024) {
            big += MusicWindow::DefaultMusicString();
        }
        std::vector<State> states{Now()};
        w().TakeImportResult(ImportResult(big, "150", "7"));
        // Makes sure the import really is unfinished at this point. Were the text short enough to
        // go in at once, the rows would all test the same thing.
        QVERIFY(w().EditField2->isReadOnly()); // still going in
        if (after == QLatin1String("wait")) {
            FinishLongImport();
        } else if (after == QLatin1String("button")) {
            // The button arrives while pieces are outstanding and has to become a step of its own
            // after the import. The undo that follows takes back the button alone, and the one
            // shared by all rows then takes back the import.
            w().OctBB_Action(3);
            states.push_back(Now());
            Undo();
        }
        Undo();
        QCOMPARE(Now(), states.front());
        QVERIFY(!History().canUndo());
        Key(Qt::Key_Y, Qt::ControlModifier);
        // The field breaks the long text into lines, so the line breaks are removed before
        // comparing. Redo has to bring the complete text, even in the row where it was undone
        // before all of it was in.
        QCOMPARE(w().EditField2->toPlainText().remove(QLatin1Char('\n')), big);
        QCOMPARE(w().ListBox1->currentRow(), 7);
        CheckModelFollows();
        if (after == QLatin1String("button")) {
            Key(Qt::Key_Y, Qt::ControlModifier);
            // The snapshot was taken right after the button, so this redo has to rebuild that very
            // state on top of the whole import.
            QCOMPARE(Now(), states.back());
        }
        QVERIFY(!History().canRedo());
    }

    // A second import while the first still goes in: two steps, the first one whole.
    void importWhileAnotherGoesIn_keepsBothWhole() {
        // Nine characters 30,000 times, 270,000 in all, so the first import is still going in when
        // the second arrives.
        const QString big = QStringLiteral("O4CDEFGAB").repeated(30000);
        const State start = Now();
        w().TakeImportResult(ImportResult(big, "150", "7"));
        QVERIFY(w().EditField2->isReadOnly());
        w().TakeImportResult(ImportResult(QStringLiteral("8C"), "100", "2"));
        // The second import is complete at once and fully replaces the first. The extra
        // parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(Now(), (State{QStringLiteral("8C"), korrin::MusicBox::CalcBPM2TEMPO(100), 2}));
        Undo();
        // The first import was overtaken before the field had all of it, yet its step has to hold
        // the whole text and not the part that had arrived.
        QCOMPARE(w().EditField2->toPlainText().remove(QLatin1Char('\n')), big);
        QCOMPARE(w().ListBox1->currentRow(), 7);
        CheckModelFollows();
        Undo();
        QCOMPARE(Now(), start);
    }

    // Changes of the document that leave its text as it was are no steps.
    void sameText_isNoStep() {
        const QString text = w().EditField2->toPlainText();
        QTextCursor cursor(w().EditField2->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Qt reports a change of formatting as a change of the document too, so the history must
        // compare the text and cannot count reports. Setting the same text again below is the same
        // case, with everything replaced by its equal.
        cursor.mergeCharFormat(bold);
        QVERIFY(!History().canUndo());
        w().EditField2->setPlainText(text);
        QVERIFY(!History().canUndo());
        w().EditField2->setMusicString(text);
        QVERIFY(!History().canUndo());
        CheckModelFollows();
    }

    // Tempo and instrument alone are no steps, and an undo leaves them where they were moved.
    void settingsAlone_areNoSteps() {
        QTest::keyClicks(w().EditField2, QStringLiteral("C"));
        // Moved after the typing step was recorded. The undo takes back the C, but it must not put
        // back the tempo and row from the time of that step.
        w().TempoSD->setValue(80);
        w().ListBox1->setCurrentRow(9);
        Undo();
        QCOMPARE(w().TempoSD->value(), 80);
        QCOMPARE(w().ListBox1->currentRow(), 9);
        QVERIFY(!History().canUndo());
    }

    // The field's own history is off, even after a long text turned it back on while filling.
    void fieldKeepsNoHistoryOfItsOwn() {
        // 180,000 characters, so the text goes in by pieces. The typing after it would leave
        // something in the field's own history if that were still on.
        w().TakeImportResult(ImportResult(QStringLiteral("O4C").repeated(60000), "120", ""));
        FinishLongImport();
        QTest::keyClicks(w().EditField2, QStringLiteral("CDE"));
        QCoreApplication::processEvents();
        QVERIFY(!w().EditField2->document()->isUndoAvailable());
        // Checked as well because an enabled history with nothing recorded would pass the line
        // above.
        QVERIFY(!w().EditField2->document()->isUndoRedoEnabled());
    }

    void reset_startsAFreshUnmodifiedDocument() {
        QTest::keyClicks(w().EditField2, QStringLiteral("C"));
        QVERIFY(History().document().modified());
        // Drops the steps and the modified mark but leaves the field as it is, so the model must
        // still match the text with the C in it.
        History().Reset();
        QVERIFY(!History().canUndo());
        QVERIFY(!History().document().modified());
        CheckModelFollows();
    }
};

// Supplies main() with the QApplication the window needs; the include below brings in the
// meta-object code for the class defined in this source file.
QTEST_MAIN(FieldHistoryTest)
#include "FieldHistoryTest.moc"
