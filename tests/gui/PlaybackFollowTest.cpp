// What the editor shows while a playback runs: the heard entry's text highlighted in the
// music-string field and its key lit on the keyboard, on a sequencer clock the test moves by
// hand; play from the caret, a selection, a loop; the F5 keys.
#include "FakeClockOutput.h"
#include "RecordingOutput.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PianoKeyboard.h"
#include "editor/PlaybackFollower.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

using korrin::MusicWindow;
using korrin::PianoKeyboard;
using korrin::PlaybackFollower;
using korrin::PlaybackStep;
using korrin::test::FakeClockOutput;

namespace {

// Added to every moment the tests ask for: with entries of 500 ms, entry n is heard from clock 20
// + (n - 1) * 500, so the second one starts at 520, not at 500.
constexpr double kDelayMs = 20.0;
// With this value the tests expect a playback that does not loop to be handed over whole while the
// clock still stands at its start, so they can wait for the full number of steps before moving it.
constexpr double kEveryStepAtOnce = 1e12;
const QString kPlay = QStringLiteral("再生");
const QString kStop = QStringLiteral("停止");

// The highlighted characters [begin, end), or (-1, -1) for none.
QPair<int, int> Highlight(const MusicWindow& w) {
    const korrin::MusicStringField& field = *w.EditField2;
    // An empty range counts as no highlight wherever it lies, so the tests can compare with one
    // fixed pair instead of the offsets the field happens to hold.
    if (field.highlightBegin() == field.highlightEnd()) {
        return {-1, -1};
    }
    return {field.highlightBegin(), field.highlightEnd()};
}

// Flattens the steps into the pitches they start, in scheduled order. A call with velocity 0 ends
// a note and is left out, so rests and the closing step add nothing.
std::vector<int> StartedPitches(const std::vector<PlaybackStep>& steps) {
    std::vector<int> pitches;
    for (const PlaybackStep& step : steps) {
        for (std::uint8_t i = 0; i < step.callCount; ++i) {
            if (step.calls[i].velocity > 0) {
                pitches.push_back(step.calls[i].note);
            }
        }
    }
    return pitches;
}

} // namespace

// Each test puts text in the field, starts a playback, waits until the playback thread has gone
// idle, then moves the clock with At() and reads what the window shows. Scheduling happens on the
// playback thread and display on the test's own thread, so a check on scheduled steps needs
// waitIdle() or WaitForSteps() first, and a check on the display needs a follower refresh after
// the clock has moved.
class PlaybackFollowTest : public QObject {
    Q_OBJECT

private:
    // Declared before window_, which is built with a bare pointer to it: members are destroyed in
    // reverse order, so the output outlives the window even without cleanup().
    std::unique_ptr<FakeClockOutput> output_;
    std::unique_ptr<MusicWindow> window_;

    MusicWindow& w() { return *window_; }
    // The text goes in first because both numbers are character offsets into it. An anchor greater
    // than the position makes a backwards selection, and equal ones a plain caret.
    void SetField(const QString& text, int anchor, int position) {
        w().EditField2->setPlainText(text);
        w().EditField2->setTextCursor({anchor, position});
    }
    // Waits until the playback thread has handed over all it can at the present clock; true
    // when that makes at least `count` steps.
    bool WaitForSteps(std::size_t count) {
        // The count is read only after the thread is idle, so it cannot change between the wait
        // and the comparison. It covers every playback since init(), not just the latest, so a
        // second playback in one test has to add the steps already there.
        return output_->waitIdle() && output_->scheduledCount() >= count;
    }
    void At(double clockMs) {
        output_->setClock(clockMs);
        // Refreshing by hand makes the display match the new clock at once, so no test depends on
        // when the follower would next update itself.
        w().Follower().Refresh();
    }

private slots:
    // Qt Test runs this before every test function and every data row, so none inherits a running
    // playback or scheduled steps. The speed is set explicitly because all expected times depend
    // on it.
    void init() {
        output_ = std::make_unique<FakeClockOutput>(kEveryStepAtOnce, kDelayMs);
        window_ = std::make_unique<MusicWindow>(output_.get());
        w().NoteSpeed->setText(QStringLiteral("1.0")); // 500 ms for a 4, 375 for a 4 after "O4 4"
    }
    void cleanup() {
        // The window goes first, since it still holds the pointer to the output.
        window_.reset();
        output_.reset();
    }

    // "あ O4 4C#D\n,E": C# is characters [6, 8), D [8, 9), the rest [10, 11), E [11, 12);
    // 375 ms each, heard 20 ms after the sequencer's time.
    void highlight_andKeyFollowTheHeardEntry() {
        const QString text = QStringLiteral("あ O4 4C#D\n,E");
        SetField(text, 0, 2); // a selection of the user's own
        w().PushButton1_Action();
        // Four entries, the rest included, and the closing step.
        QVERIFY(WaitForSteps(5));
        struct Row {
            double clockMs;
            QPair<int, int> highlight;
            std::vector<int> lit;
        };
        // The edges are 20 + 375 = 395, then 770, 1145 and 1520. Times just before an edge and on
        // it show that an entry begins exactly on its edge and the one before has ended there. The
        // rest at 770 has its text highlighted but lights no key.
        const std::vector<Row> rows = {
            {0.0, {-1, -1}, {}},      {19.9, {-1, -1}, {}},     {20.0, {6, 8}, {61}},
            {394.9, {6, 8}, {61}},    {395.0, {8, 9}, {62}},    {770.0, {10, 11}, {}},
            {1145.0, {11, 12}, {64}}, {1519.9, {11, 12}, {64}}, {1520.0, {-1, -1}, {}},
        };
        for (const Row& row : rows) {
            At(row.clockMs);
            QCOMPARE(Highlight(w()), row.highlight);
            QCOMPARE(w().KeyCan->litNotes(), row.lit);
            // The text, the caret and the user's selection are never touched.
            QCOMPARE(w().EditField2->toPlainText(), text);
            QCOMPARE(w().EditField2->textCursor().anchor, 0);
            QCOMPARE(w().EditField2->textCursor().position, 2);
        }
        // The last row is past the final note, yet the button still reads as playing: the end of
        // the highlight and the end of the playback are separate events.
        QCOMPARE(w().PushButton1->text(), kStop);
    }

    void highlight_hasABackgroundOnly() {
        SetField(QStringLiteral("O4CD"), 0, 0);
        w().PushButton1_Action();
        QVERIFY(WaitForSteps(3));
        At(kDelayMs);
        QCOMPARE(Highlight(w()), qMakePair(2, 3));
        // Compared with the colour the follower itself names, so a new colour there needs no
        // change here.
        QCOMPARE(w().EditField2->highlightColour(), PlaybackFollower::HighlightColour());
    }

    void highlight_goesWhenStopped() {
        SetField(QStringLiteral("O4CD"), 0, 0);
        w().PushButton1_Action();
        QVERIFY(WaitForSteps(3));
        At(kDelayMs);
        QCOMPARE(Highlight(w()), qMakePair(2, 3));
        // Nothing is refreshed and no events are processed between this press and the checks, so
        // stopping itself has to clear the highlight, the key and the following state.
        w().PushButton1_Action();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(Highlight(w()), qMakePair(-1, -1));
        QVERIFY(w().KeyCan->litNotes().empty());
        QVERIFY(!w().Follower().following());
    }

    void highlight_goesAtTheNaturalEnd() {
        SetField(QStringLiteral("O4CD"), 0, 0);
        w().PushButton1_Action();
        QVERIFY(WaitForSteps(3));
        // Exactly where D begins: the 20 ms delay and the 500 ms of C.
        At(kDelayMs + 500.0);
        QCOMPARE(Highlight(w()), qMakePair(3, 4));
        output_->setClock(10000.0); // the playback thread sees its end and raises DonePlaying
        // The order matters: the player must have ended before events are processed, because its
        // end reaches the window through the event loop. The other way round the button could
        // still read as playing.
        w().kestoNotePlayer.WaitUntilEnded();
        QCoreApplication::processEvents();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(Highlight(w()), qMakePair(-1, -1));
        QVERIFY(w().KeyCan->litNotes().empty());
    }

    void editingDuringPlayback_stopsTheHighlightNotThePlayback() {
        // The caret stands at the end, so the typed F leaves the offsets of C, D and E as they
        // were. The highlight has to go even after such an edit.
        SetField(QStringLiteral("O4CDE"), 5, 5);
        w().PushButton1_Action();
        QVERIFY(WaitForSteps(4));
        At(kDelayMs);
        QCOMPARE(Highlight(w()), qMakePair(2, 3));
        QTest::keyClicks(w().EditField2, QStringLiteral("F"));
        QCOMPARE(w().EditField2->toPlainText(), QStringLiteral("O4CDEF"));
        // Checked before the clock moves: the edit itself removes the highlight, not the next
        // refresh. The check after At() then shows that it does not come back.
        QCOMPARE(Highlight(w()), qMakePair(-1, -1));
        At(kDelayMs + 500.0);
        QCOMPARE(Highlight(w()), qMakePair(-1, -1));
        QCOMPARE(w().KeyCan->litNotes(), std::vector<int>{62}); // the keys still follow
        QVERIFY(w().kestoNotePlayer.isPlaying());
        QCOMPARE(w().PushButton1->text(), kStop);
    }

    void highlight_scrollsIntoView() {
        QString text;
        for (int line = 0; line < 60; ++line) {
            text += QStringLiteral("O4C\n");
        }
        text += QStringLiteral("O4D");
        SetField(text, 0, 0);
        // Scrolling needs a real viewport size, so the window has to be on screen before the
        // positions are compared.
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QCOMPARE(w().EditField2->verticalScrollBar()->value(), 0);
        w().PushButton1_Action();
        // Sixty C, one D and the closing step.
        QVERIFY(WaitForSteps(62));
        At(kDelayMs + 60 * 500.0); // the D on the last line
        // The D is the last character: 60 lines of 4 characters and "O4" put it at 242, so the
        // highlight is [242, 243).
        const int start = static_cast<int>(text.size()) - 1;
        QCOMPARE(Highlight(w()), qMakePair(start, start + 1));
        const QRect line = w().EditField2->cursorRect(start);
        QVERIFY(line.top() >= 0);
        QVERIFY(line.bottom() <= w().EditField2->viewport()->height());
        // The view scrolled to the note without taking the caret along.
        QCOMPARE(w().EditField2->textCursor().position, 0);
    }

    void highlight_scrollsBackUpWhenALoopGoesRound() {
        QString text;
        for (int line = 0; line < 30; ++line) {
            text += QStringLiteral("O4C\n");
        }
        SetField(text, 0, 0);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().PlayFromCaret(true);
        // A loop has no full number of steps to wait for, so one is enough to know it has started.
        QVERIFY(WaitForSteps(1));
        At(kDelayMs + 29 * 500.0); // the last line
        // The moved clock can let the thread hand over more of the loop. Only once it is idle
        // again is the heard entry settled, hence the second refresh below.
        QVERIFY(output_->waitIdle());
        QCOMPARE(w().kestoNotePlayer.EntryHeardNow().entry, std::size_t{30});
        w().Follower().Refresh();
        // Makes sure there is something to scroll back from; otherwise the check for 0 at the end
        // would prove nothing.
        QVERIFY(w().EditField2->verticalScrollBar()->value() > 0);
        // One round is 30 * 500 ms, so this is the very start of the second, where entry numbers
        // begin at 1 again.
        At(kDelayMs + 30 * 500.0); // round again: the first line
        QVERIFY(output_->waitIdle());
        QCOMPARE(w().kestoNotePlayer.EntryHeardNow().entry, std::size_t{1});
        w().Follower().Refresh();
        QCOMPARE(Highlight(w()), qMakePair(2, 3));
        QCOMPARE(w().EditField2->verticalScrollBar()->value(), 0);
        w().PushButton1_Action();
    }

    // ---- The keyboard's lights

    void keyboard_keyAreas_data() {
        QTest::addColumn<int>("note");
        QTest::addColumn<QRect>("area");
        // White keys stand 13 pixels apart from x = 1: C4 is the 24th, so 1 + 23 * 13 = 300. The
        // black keys listed start 5 pixels before the next white one: B0 is at 14, so A#0 is at 9.
        QTest::newRow("A0, first white") << 21 << QRect(1, 0, 12, 89);
        QTest::newRow("A#0, black") << 22 << QRect(9, 0, 9, 73);
        QTest::newRow("C1") << 24 << QRect(27, 0, 12, 89);
        QTest::newRow("C4 under the red dot") << 60 << QRect(300, 0, 12, 89);
        QTest::newRow("F#4") << 66 << QRect(347, 0, 9, 73);
        QTest::newRow("C8, last white") << 108 << QRect(664, 0, 12, 89);
        // Notes outside 21 to 108 give a null rectangle, not the nearest key.
        QTest::newRow("below the keyboard") << 20 << QRect();
        QTest::newRow("above the keyboard") << 109 << QRect();
        QTest::newRow("note 0") << 0 << QRect();
    }
    void keyboard_keyAreas() {
        QFETCH(int, note);
        QFETCH(QRect, area);
        QCOMPARE(w().KeyCan->KeyArea(note), area);
    }

    // Every key area lies on the key the keyboard itself finds there.
    void keyboard_keyAreasAgreeWithHitTesting() {
        const PianoKeyboard& keys = *w().KeyCan;
        for (int note = 24; note <= 108; ++note) {
            const QRect area = keys.KeyArea(note);
            // The areas end at y = 88 for white keys and 72 for black ones, so this is y = 60
            // throughout, a height at which black and white keys lie side by side.
            const QPoint centre(area.center().x(), std::min(area.bottom(), 60));
            // A round trip from note to area to key number and back. Key numbers are not MIDI
            // notes (note 60 is key 57), so SoundingNote has to convert before the comparison.
            QCOMPARE(PianoKeyboard::SoundingNote(keys.KeyNumberAt(centre.x(), centre.y())), note);
        }
    }

    void keyboard_litKeyIsDrawnOverThePicture() {
        PianoKeyboard& keys = *w().KeyCan;
        const QRect white = keys.KeyArea(60);
        const QRect black = keys.KeyArea(61);
        // Black keys end at y = 72, so at 80 the pixel belongs to the white key alone.
        const QPoint onWhite(white.center().x(), 80);
        const QPoint onBlack = black.center();
        const QImage before = keys.grab().toImage();
        keys.setPlaybackNote(60);
        QImage lit = keys.grab().toImage();
        QVERIFY(lit.pixel(onWhite) != before.pixel(onWhite));
        QCOMPARE(lit.pixel(onBlack), before.pixel(onBlack)); // the black key over its edge
        // Hit testing still reads the picture.
        QCOMPARE(keys.KeyNumberAt(onWhite.x(), onWhite.y()), 57);
        QCOMPARE(keys.KeyNumberAt(onBlack.x(), onBlack.y()), 58);
        keys.setPlaybackNote(61);
        lit = keys.grab().toImage();
        QVERIFY(lit.pixel(onBlack) != before.pixel(onBlack));
        QCOMPARE(lit.pixel(onWhite), before.pixel(onWhite));
        keys.setPlaybackNote(-1);
        // With -1 the light goes out, and the whole picture must equal the one taken before, not
        // just the two sampled pixels.
        QCOMPARE(keys.grab().toImage(), before);
    }

    void keyboard_keyHeldWithTheMouseIsLit() {
        PianoKeyboard& keys = *w().KeyCan;
        const QPoint c4(keys.KeyArea(60).center().x(), 80);
        QTest::mousePress(&keys, Qt::LeftButton, Qt::NoModifier, c4);
        // No playback runs here: holding the key is enough to put its note in litNotes().
        QCOMPARE(keys.litNotes(), std::vector<int>{60});
        QTest::mouseRelease(&keys, Qt::LeftButton, Qt::NoModifier, c4);
        QVERIFY(keys.litNotes().empty());
    }

    // ---- Play from the caret, a selection, a loop

    void fromCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<std::vector<int>>("pitches");
        QTest::addColumn<double>("firstMs"); // how long the first entry lasts
        QTest::newRow("caret before D")
            << "O4CDEF" << 3 << 3 << std::vector<int>{62, 64, 65} << 500.0;
        QTest::newRow("caret in front")
            << "O4CDEF" << 0 << 0 << std::vector<int>{60, 62, 64, 65} << 500.0;
        // The caret cuts C# at [2, 4), and an entry it cuts is not played: the first note is the D
        // behind it.
        QTest::newRow("caret inside C#") << "O4C#DE" << 3 << 3 << std::vector<int>{62, 64} << 500.0;
        // The octave and length in force where the caret is: O5 and 8 (187 ms).
        QTest::newRow("octave and length")
            << "O5C8D O4E" << 3 << 3 << std::vector<int>{74, 64} << 187.0;
        QTest::newRow("selection") << "O4CDEF" << 3 << 5 << std::vector<int>{62, 64} << 500.0;
        QTest::newRow("selection backwards")
            << "O4CDEF" << 5 << 3 << std::vector<int>{62, 64} << 500.0;
        // Offsets count characters: C is character 5, though it would be byte 9 in UTF-8.
        QTest::newRow("multi-byte text")
            << "ドレ O4CD" << 5 << 5 << std::vector<int>{60, 62} << 500.0;
        // Nothing is left to play, so only the closing step is scheduled and the 0.0 is never
        // compared.
        QTest::newRow("caret at the end") << "O4CD" << 4 << 4 << std::vector<int>{} << 0.0;
    }
    void fromCaret() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(std::vector<int>, pitches);
        QFETCH(double, firstMs);
        SetField(text, anchor, position);
        w().PlayFromCaret(false);
        // Holds for the empty row too: starting switches the button even when no note follows.
        QCOMPARE(w().PushButton1->text(), kStop);
        // One step for each note and the closing one; no row has a rest in the part played, which
        // would add a step.
        QVERIFY(WaitForSteps(pitches.size() + 1));
        const std::vector<PlaybackStep> steps = output_->scheduled();
        QCOMPARE(StartedPitches(steps), pitches);
        QVERIFY(steps.back().final);
        if (steps.size() > 1) {
            // The difference of two offsets is the first entry's length, whatever offset the
            // playback starts from.
            QCOMPARE(steps[1].offsetMs - steps[0].offsetMs, firstMs);
        }
        // The field shows the first entry played, where it is in the whole text.
        if (!pitches.empty()) {
            At(kDelayMs);
            const QPair<int, int> shown = Highlight(w());
            // Offsets counted from the caret instead of the start of the text would fail here: for
            // "caret before D" they would give 0, below 3. The smaller end is taken because a
            // selection may run backwards.
            QVERIFY(shown.first >= std::min(anchor, position));
        }
        w().PlayFromCaret(false); // while playing: stops, as the button does
        QCOMPARE(w().PushButton1->text(), kPlay);
        QVERIFY(!w().kestoNotePlayer.isPlaying());
    }

    void loop_goesRoundTheSelectionUntilStopped() {
        SetField(QStringLiteral("O4CDEF"), 3, 5); // D E
        w().PlayFromCaret(true);
        QVERIFY(WaitForSteps(2));
        // A round is two entries, 1000 ms, so its second E sounds from 1520 to 2020, and 1770 is
        // its middle.
        At(kDelayMs + 3 * 500.0 + 250.0); // the second round's E
        QVERIFY(output_->waitIdle());
        // Entries are numbered in the whole text, where C is 1, so the selection's E is 3 and not
        // 2.
        QCOMPARE(w().kestoNotePlayer.EntryHeardNow().entry, std::size_t{3});
        const std::vector<int> pitches = StartedPitches(output_->scheduled());
        // Later rounds may be scheduled already, so only the first four pitches are compared.
        QVERIFY(pitches.size() >= 4);
        QCOMPARE(std::vector<int>(pitches.begin(), pitches.begin() + 4),
                 (std::vector<int>{62, 64, 62, 64}));
        w().Follower().Refresh();
        QCOMPARE(Highlight(w()), qMakePair(4, 5));
        QCOMPARE(w().PushButton1->text(), kStop);
        w().PushButton1_Action();
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(Highlight(w()), qMakePair(-1, -1));
    }

    // ---- The keys

    void keys_F5ShiftF5CtrlF5() {
        w().show();
        // Key presses go to the field as they would from a user, which needs an active window and
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
        SetField(QStringLiteral("O4CDEF"), 3, 3);
        QTest::keyClick(w().EditField2, Qt::Key_F5);
        QCOMPARE(w().PushButton1->text(), kStop);
        QVERIFY(WaitForSteps(5));
        // Plain F5 plays from the start of the text although the caret is at 3.
        QCOMPARE(StartedPitches(output_->scheduled()), (std::vector<int>{60, 62, 64, 65}));
        QTest::keyClick(w().EditField2, Qt::Key_F5);
        QCOMPARE(w().PushButton1->text(), kPlay);

        // The output keeps the steps of the first playback, so the second one's begin at this
        // index. It adds D, E, F and a closing step, hence the 4 below.
        const std::size_t before = output_->scheduled().size();
        QTest::keyClick(w().EditField2, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(w().PushButton1->text(), kStop);
        QVERIFY(WaitForSteps(before + 4));
        const std::vector<PlaybackStep> all = output_->scheduled();
        QCOMPARE(StartedPitches({all.begin() + static_cast<long>(before), all.end()}),
                 (std::vector<int>{62, 64, 65}));
        QTest::keyClick(w().EditField2, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(w().PushButton1->text(), kPlay);

        QTest::keyClick(w().EditField2, Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(w().PushButton1->text(), kStop);
        QVERIFY(output_->waitIdle());
        // With the thread idle the playback still runs, as a loop has no end of its own.
        QVERIFY(w().kestoNotePlayer.isPlaying());
        QTest::keyClick(w().EditField2, Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(w().PushButton1->text(), kPlay);
        QCOMPARE(w().EditField2->toPlainText(), QStringLiteral("O4CDEF"));
    }

    void keys_spaceStaysInTheField() {
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        w().EditField2->setFocus();
        SetField(QStringLiteral("O4C"), 3, 3);
        QTest::keyClick(w().EditField2, Qt::Key_Space);
        QCOMPARE(w().EditField2->toPlainText(), QStringLiteral("O4C "));
        // The space was typed as text and did not start a playback.
        QCOMPARE(w().PushButton1->text(), kPlay);
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PlaybackFollowTest)
#include "PlaybackFollowTest.moc"
