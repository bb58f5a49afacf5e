/*
 * Drives a MusicStringField with keys, mouse clicks, drops, input method events and the clipboard
 * as well as through its own calls, then compares text, caret and signals with what is expected.
 * QTest calls init() before and cleanup() after each test function and each data row, so every run
 * starts with a new, visible field reached through f(). The clipboard outlives the field, so tests
 * that paste fill it first. Offsets count UTF-16 units: CR LF takes two, and so does a character
 * outside the BMP.
 */
#include "editor/MusicStringField.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using korrin::MusicStringField;

namespace {

// Appends whole pieces until there are enough, then cuts to exactly chars units, so the end can
// fall inside a piece. The 13 units with mixed breaks cut at 5000 end in "O4CDE\r\nF" (5000 = 384
// * 13 + 8). The four units with the clef cut at 4001 end in "C", so no surrogate pair is split.
// The piece must not be empty, or the loop would not end.
QString Repeated(const QString& piece, qsizetype chars) {
    QString text;
    while (text.size() < chars) {
        text += piece;
    }
    text.truncate(chars);
    return text;
}

// How the text gets into the field.
enum class Route { Set, SetOverTheEventLoop, Paste, PasteOverASelection };

} // namespace

// Lets addColumn and QFETCH carry a Route through the meta-type system. The macro has to stand at
// global scope, hence outside the namespace above.
Q_DECLARE_METATYPE(Route)

class MusicStringFieldTest : public QObject {
    Q_OBJECT

private:
    // Set only between init() and cleanup(), so f() must not be called outside a test.
    std::unique_ptr<MusicStringField> field_;

    MusicStringField& f() { return *field_; }
    // Copies by keys, as a user would. It changes the selection and overwrites the clipboard, so
    // the tests call it as their last step.
    QString Copied() {
        QTest::keyClick(&f(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&f(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

private slots:
    void init() {
        field_ = std::make_unique<MusicStringField>();
        // A fixed size, because the tests on wrapping and scrolling depend on how much text fits.
        f().resize(515, 92);
        f().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
        f().setFocus();
    }
    void cleanup() { field_.reset(); }

    // ---- What goes in comes back out, character for character.

    void text_isKeptExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Route>("route");
        const std::vector<std::pair<const char*, QString>> texts = {
            {"short", QStringLiteral("O4CDE")},
            {"8 KB on one line", Repeated(QStringLiteral("8O4F#G4A8GF#4E"), 8 * 1024)},
            {"1 MB on one line", Repeated(QStringLiteral("O4CDEFGAB>C<"), 1024 * 1024)},
            {"CR LF, CR and LF", Repeated(QStringLiteral("O4CDE\r\nFG\rAB\n"), 5000)},
            {"japanese", Repeated(QStringLiteral("ドレミファソ ラシ"), 5000)},
            {"outside the BMP", Repeated(QStringLiteral("C\U0001D11ED"), 4001)},
            {"ends in a break", QStringLiteral("O4C\r\n")},
        };
        const std::vector<std::pair<const char*, Route>> routes = {
            {"set", Route::Set},
            {"set over the event loop", Route::SetOverTheEventLoop},
            {"pasted", Route::Paste},
            {"pasted over a selection", Route::PasteOverASelection},
        };
        // Crosses each text with each route: seven texts by four routes make 28 rows, named like
        // "short, pasted".
        for (const auto& [textName, text] : texts) {
            for (const auto& [routeName, route] : routes) {
                QTest::addRow("%s, %s", textName, routeName) << text << route;
            }
        }
    }
    void text_isKeptExactly() {
        QFETCH(QString, text);
        QFETCH(Route, route);
        switch (route) {
        case Route::Set:
            f().setMusicString(text);
            // Completes the setting at once, where the next route leaves it to the event loop.
            f().finishSetting();
            break;
        case Route::SetOverTheEventLoop:
            f().setMusicString(text);
            // The field is read-only until the text is in. The limit of 1000 turns makes a field
            // that never gets there fail at the check below instead of hanging the test.
            for (int turn = 0; turn < 1000 && f().isReadOnly(); ++turn) {
                QCoreApplication::processEvents();
            }
            QVERIFY(!f().isReadOnly());
            break;
        case Route::Paste:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(&f(), Qt::Key_V, Qt::ControlModifier);
            break;
        case Route::PasteOverASelection:
            // Gives Ctrl+A something to select. Any of it left after the paste would show in the
            // length and in the text.
            f().setPlainText(QStringLiteral("replace me"));
            QApplication::clipboard()->setText(text);
            QTest::keyClick(&f(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&f(), Qt::Key_V, Qt::ControlModifier);
            break;
        }
        QCOMPARE(f().textLength(), text.size());
        // QVERIFY on a plain comparison, so a failure does not try to print two texts of up to a
        // megabyte.
        QVERIFY(f().toPlainText() == text);
        // The paste routes left this same text on the clipboard. Once it is cleared, Copied() can
        // only match if the field really copied.
        QApplication::clipboard()->clear();
        QVERIFY(Copied() == text);
    }

    void typing_inTheMiddleOfAMegabyteLine() {
        const QString text = Repeated(QStringLiteral("O4CDEFGAB"), 1024 * 1024);
        f().setMusicString(text);
        f().finishSetting();
        // 524288 is a multiple of the eight characters of the piece, so the typing lands between
        // two pieces.
        const int middle = 512 * 1024;
        f().setCaretOffset(middle);
        QTest::keyClicks(&f(), QStringLiteral("8C#"));
        QVERIFY(f().toPlainText() == text.left(middle) + QStringLiteral("8C#") + text.mid(middle));
        QCOMPARE(f().caretOffset(), middle + 3);
        // The caret's line is scrolled into view.
        const QRect caret = f().cursorRect();
        QVERIFY(caret.top() >= 0 && caret.bottom() <= f().viewport()->height());
        // One undo takes back all three typed characters, not just the last.
        QTest::keyClick(&f(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f().toPlainText() == text);
    }

    // ---- Keys

    void keys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        // In crlf the break takes offsets 2 and 3, so the caret may stand at 2 or 4 but not
        // between CR and LF. In pair the clef takes 1 and 2, so the caret steps from 1 to 3.
        const QString crlf = QStringLiteral("AB\r\nCD");
        const QString pair = QStringLiteral("A\U0001D11EB");
        QTest::newRow("left over CR LF") << crlf << 4 << QList<int>{Qt::Key_Left} << crlf << 2;
        QTest::newRow("right over CR LF") << crlf << 2 << QList<int>{Qt::Key_Right} << crlf << 4;
        QTest::newRow("backspace takes CR LF whole")
            << crlf << 4 << QList<int>{Qt::Key_Backspace} << QStringLiteral("ABCD") << 2;
        QTest::newRow("delete takes CR LF whole")
            << crlf << 2 << QList<int>{Qt::Key_Delete} << QStringLiteral("ABCD") << 2;
        QTest::newRow("right over a pair") << pair << 1 << QList<int>{Qt::Key_Right} << pair << 3;
        QTest::newRow("backspace takes a pair whole")
            << pair << 3 << QList<int>{Qt::Key_Backspace} << QStringLiteral("AB") << 1;
        QTest::newRow("enter types LF") << QStringLiteral("AB") << 1 << QList<int>{Qt::Key_Return}
                                        << QStringLiteral("A\nB") << 2;
        // Column 2 of the first line. The second line starts at 5, behind the LF at 4, so the
        // caret lands on 5 + 2 = 7.
        QTest::newRow("down keeps the column")
            << QStringLiteral("ABCD\nEFGH") << 2 << QList<int>{Qt::Key_Down}
            << QStringLiteral("ABCD\nEFGH") << 7;
        // With CR LF the second line starts at 6, so offset 9 is column 3 and the caret goes up to
        // 3.
        QTest::newRow("up to the first line")
            << QStringLiteral("ABCD\r\nEFGH") << 9 << QList<int>{Qt::Key_Up}
            << QStringLiteral("ABCD\r\nEFGH") << 3;
        QTest::newRow("end stops before the break")
            << QStringLiteral("ABCD\r\nEF") << 1 << QList<int>{Qt::Key_End}
            << QStringLiteral("ABCD\r\nEF") << 4;
        QTest::newRow("home") << QStringLiteral("AB\nCD") << 5 << QList<int>{Qt::Key_Home}
                              << QStringLiteral("AB\nCD") << 3;
        // The words start at 0, 6 and 11, with the blank at 5 and the comma at 10. The "#" at 8
        // belongs to its word: Ctrl+Right from 6 goes on to 11 without stopping there.
        const QString words = QStringLiteral("O4CDE 8F#G,O5A");
        // Key and modifiers packed into one int to fit the keys column. keys() takes them apart
        // again.
        const int ctrlRight = (Qt::CTRL | Qt::Key_Right).toCombined();
        const int ctrlLeft = (Qt::CTRL | Qt::Key_Left).toCombined();
        QTest::newRow("ctrl+right to the next word")
            << words << 1 << QList<int>{ctrlRight} << words << 6;
        QTest::newRow("ctrl+right over the mark between words")
            << words << 6 << QList<int>{ctrlRight} << words << 11;
        // The first press reaches the end at 14 and the second must stay there.
        QTest::newRow("ctrl+right ends at the end")
            << words << 11 << QList<int>{ctrlRight, ctrlRight} << words << words.size();
        QTest::newRow("ctrl+left to this word's start")
            << words << 8 << QList<int>{ctrlLeft} << words << 6;
        QTest::newRow("ctrl+left over blanks to the word before")
            << words << 6 << QList<int>{ctrlLeft} << words << 0;
        // Both letters go in one undo step, which also puts the caret back to 1. Key_Undo is only
        // a marker here, which keys() turns into Ctrl+Z.
        QTest::newRow("undo a word typed")
            << QStringLiteral("AB") << 1 << QList<int>{Qt::Key_C, Qt::Key_D, Qt::Key_Undo}
            << QStringLiteral("AB") << 1;
    }
    void keys() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QList<int>, keys);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        f().setPlainText(text);
        f().setCaretOffset(caret);
        for (int key : keys) {
            const QKeyCombination combination = QKeyCombination::fromCombined(key);
            if (key == Qt::Key_Undo) {
                QTest::keyClick(&f(), Qt::Key_Z, Qt::ControlModifier);
            } else {
                QTest::keyClick(&f(), combination.key(), combination.keyboardModifiers());
            }
        }
        QCOMPARE(f().toPlainText(), after);
        QCOMPARE(f().textCursor().position, caretAfter);
    }

    void shiftKeys_selectAndTypingReplaces() {
        // Two steps from 2 select "CD", offsets 2 to 4. Cutting leaves "O4E" with the caret at 2,
        // so the G typed next goes in before the E.
        f().setPlainText(QStringLiteral("O4CDE"));
        f().setCaretOffset(2);
        QTest::keyClick(&f(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&f(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(f().textCursor().selectionStart(), 2);
        QCOMPARE(f().textCursor().selectionEnd(), 4);
        QTest::keyClick(&f(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("CD"));
        QCOMPARE(f().toPlainText(), QStringLiteral("O4E"));
        QTest::keyClicks(&f(), QStringLiteral("G"));
        QCOMPARE(f().toPlainText(), QStringLiteral("O4GE"));
    }

    void readOnly_takesNoEditsButCopies() {
        f().setPlainText(QStringLiteral("O4C"));
        f().setReadOnly(true);
        // Text that is not in the field, so a paste that got through would show. It also means
        // that Copied() has to replace it.
        QApplication::clipboard()->setText(QStringLiteral("X"));
        QTest::keyClicks(&f(), QStringLiteral("D"));
        QTest::keyClick(&f(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&f(), Qt::Key_Backspace);
        QCOMPARE(f().toPlainText(), QStringLiteral("O4C"));
        QCOMPARE(Copied(), QStringLiteral("O4C"));
    }

    // ---- Input method: composing shows at the caret, only the committed text goes in.

    void inputMethod_commitsWhatWasChosen() {
        f().setPlainText(QStringLiteral("O4CD"));
        f().setCaretOffset(3);
        // Carries only text being composed and no commit string, so toPlainText() must not change
        // yet.
        QInputMethodEvent composing(QStringLiteral("どれ"), {});
        QApplication::sendEvent(&f(), &composing);
        QCOMPARE(f().toPlainText(), QStringLiteral("O4CD"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("ドレ"));
        QApplication::sendEvent(&f(), &commit);
        QCOMPARE(f().toPlainText(), QStringLiteral("O4CドレD"));
        // The commit went in at 3 and is two characters long, so the caret stands at 5.
        QCOMPARE(f().caretOffset(), 5);
        // Input methods read the text and the caret through these queries, so both must already
        // include the commit.
        QCOMPARE(f().inputMethodQuery(Qt::ImSurroundingText).toString(),
                 QStringLiteral("O4CドレD"));
        QCOMPARE(f().inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
        // A replacement of text before the caret (as a reconversion makes).
        QInputMethodEvent replace;
        // The start is relative to the caret: 5 - 2 = 3, and two characters from there are
        // replaced, which is the "ドレ" just committed.
        replace.setCommitString(QStringLiteral("どれ"), -2, 2);
        QApplication::sendEvent(&f(), &replace);
        QCOMPARE(f().toPlainText(), QStringLiteral("O4CどれD"));
    }

    // ---- Mouse

    void mouse_placesTheCaretAndSelects() {
        f().setPlainText(QStringLiteral("O4CDEFG\nABC"));
        // A little to the right of the caret's place at 3, inside the left part of the D, so the
        // nearest place for the caret is 3 and not 4.
        const QPoint atD = f().cursorRect(3).topLeft() + QPoint(2, 4);
        QTest::mouseClick(f().viewport(), Qt::LeftButton, {}, atD);
        QCOMPARE(f().textCursor().position, 3);
        // The second line starts at 8, so offset 10 lies behind its B. The click with Shift
        // extends from the 3 set before.
        const QPoint atB = f().cursorRect(10).topLeft() + QPoint(2, 4);
        QTest::mouseClick(f().viewport(), Qt::LeftButton, Qt::ShiftModifier, atB);
        QCOMPARE(f().textCursor().selectionStart(), 3);
        QCOMPARE(f().textCursor().selectionEnd(), 10);
        // Beyond the end of a line: the end of that line, before its break.
        QTest::mouseClick(f().viewport(), Qt::LeftButton, {}, QPoint(400, atD.y()));
        // The LF is at 7. An 8 here would mean the start of the next line.
        QCOMPARE(f().textCursor().position, 7);
    }

    void drop_insertsTheTextExactlyWhereDropped() {
        f().setPlainText(QStringLiteral("O4CDE"));
        // Both events hold only a pointer to the data, so it has to live until the drop has been
        // handled.
        QMimeData data;
        data.setText(QStringLiteral("ド\r\nレ"));
        const QPointF at = f().cursorRect(3).topLeft() + QPointF(1, 4);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f().viewport(), &enter);
        // In a real drag the drop follows only if entering was accepted. Here both events are sent
        // by hand, so this is checked on its own.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f().viewport(), &drop);
        // Dropped at 3, between C and D, with the CR LF kept as two characters.
        QCOMPARE(f().toPlainText(), QStringLiteral("O4Cド\r\nレDE"));
    }

    void onMouseDown_takesThePressFirst() {
        f().setPlainText(QStringLiteral("O4CDE"));
        int calls = 0;
        // Counts the call and returns true, which tells the field that the press is taken.
        f().onMouseDown = [&calls](QMouseEvent&) { return ++calls > 0; };
        QTest::mouseClick(f().viewport(), Qt::LeftButton, {}, f().cursorRect(3).center());
        QCOMPARE(calls, 1);
        // The click was at offset 3, but the caret stays at 0, where setPlainText() left it.
        QCOMPARE(f().textCursor().position, 0);
    }

    // ---- Wrapping is visual only

    void longLine_wrapsInViewOnly() {
        const QString text = Repeated(QStringLiteral("O4CDEFGAB"), 100000);
        f().setPlainText(text);
        // The text has no break in it, so lineCount() counts lines as wrapped for the view.
        QVERIFY(f().lineCount() > 100);
        QVERIFY(f().toPlainText() == text);
        QVERIFY(f().verticalScrollBar()->maximum() > 0);
        QTest::keyClick(&f(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f().caretOffset(), text.size());
        // Going to the end of the text also scrolls the view as far down as it goes.
        QCOMPARE(f().verticalScrollBar()->value(), f().verticalScrollBar()->maximum());
        // Narrower, more lines; the text stays as it is.
        const int lines = f().lineCount();
        // From 515 down to 300 pixels wide. The new count must be right immediately, without a
        // turn of the event loop.
        f().resize(300, 92);
        QVERIFY(f().lineCount() > lines);
        QVERIFY(f().toPlainText() == text);
    }

    // ---- Every change is told, as QTextDocument::contentsChange tells it, and with its text.

    void changeSignals_tellEveryChange() {
        f().setPlainText(QStringLiteral("O4CDE"));
        // Connected after the first setPlainText(), so that filling the field is not recorded.
        QSignalSpy spy(&f(), &MusicStringField::contentsChange);
        QSignalSpy withText(&f(), &MusicStringField::textReplaced);
        using Change = QList<QVariant>;
        f().setCaretOffset(2);
        QTest::keyClicks(&f(), QStringLiteral("8"));
        f().insertAt(0, QStringLiteral("T"));
        QTest::keyClick(&f(), Qt::Key_Backspace);
        // Selects "O4" for the paste to replace. Moving the caret or the selection changes no text
        // and must add no record.
        f().setTextCursor({0, 2});
        QApplication::clipboard()->setText(QStringLiteral("XYZ"));
        f().paste();
        f().undo();
        f().setPlainText(QStringLiteral("AB"));
        // Position, characters removed, characters added. Pasting three characters over two gives
        // {0, 2, 3}, and its undo is told as a change the other way round, {0, 3, 2}. The last
        // entry removes the six characters of "O48CDE" and adds "AB".
        const QList<Change> expected = {
            {2, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 2, 3}, {0, 3, 2}, {0, 6, 2},
        };
        // Checked before the loop, because at(i) must not go beyond the recorded signals.
        QCOMPARE(spy.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(spy.at(i), expected.at(i));
        }
        // The same six changes with their texts. Each text is as long as the count in the list
        // above, for example "XYZ" for 3.
        const QList<Change> expectedText = {
            {2, QString(), QStringLiteral("8")},
            {0, QString(), QStringLiteral("T")},
            {0, QStringLiteral("T"), QString()},
            {0, QStringLiteral("O4"), QStringLiteral("XYZ")},
            {0, QStringLiteral("XYZ"), QStringLiteral("O4")},
            {0, QStringLiteral("O48CDE"), QStringLiteral("AB")},
        };
        QCOMPARE(withText.size(), expectedText.size());
        for (qsizetype i = 0; i < expectedText.size(); ++i) {
            QCOMPARE(withText.at(i), expectedText.at(i));
        }
    }
};

// The main() made here creates the QApplication that the field and the clipboard need before any
// test runs.
QTEST_MAIN(MusicStringFieldTest)
#include "MusicStringFieldTest.moc"
