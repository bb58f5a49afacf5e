// The piano roll window on the real editor: a click on a note moves the field's caret to its
// text and sounds it, a drag selects text, the caret's note is outlined, the roll takes the
// editor's parse and follows edits, a playback (on a clock the test moves) shows its heard
// note, and the pictures it writes.
#include "AnsweringMessageBoxes.h"
#include "FakeClockOutput.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/MusicWindow.h"
#include "editor/NoteAudition.h"
#include "editor/PianoRollView.h"
#include "editor/PianoRollWindow.h"
#include "editor/PlaybackFollower.h"
#include "music/TempoCurve.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

using korrin::MusicWindow;
using korrin::PianoRollModel;
using korrin::PianoRollView;
using korrin::PianoRollWindow;
using korrin::test::FakeClockOutput;
using Kind = korrin::test::RecordingOutput::Kind;
using Event = korrin::test::RecordingOutput::Event;

namespace {

constexpr double kDelayMs = 20.0;
constexpr double kEveryStepAtOnce = 1e12;
// "あ" is one character and three bytes: the roll must place the caret by characters.
// C# is characters [6, 8), D [8, 9), the rest [10, 11), E [11, 12); 375 ms each at speed 1.0.
const QString kText = QStringLiteral("あ O4 4C#D\n,E");

} // namespace

class PianoRollTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeClockOutput> output_;
    std::unique_ptr<MusicWindow> window_;
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("保存しない")};

    MusicWindow& w() { return *window_; }
    PianoRollWindow& roll() { return w().PianoRoll(); }
    PianoRollView& view() { return roll().View(); }
    const PianoRollModel& model() { return view().model(); }

    void Open(const QString& text, int caret = 0) {
        w().EditField2->setPlainText(text);
        w().EditField2->setCaretOffset(caret);
        w().ViewPianoRoll_Action();
        QVERIFY(QTest::qWaitForWindowExposed(&roll()));
    }
    // The middle of an entry's note, in the view's viewport, brought into view first.
    QPoint OnNote(std::size_t entry) {
        view().EnsureVisible(entry);
        const PianoRollModel::Note note = model().NoteOf(entry);
        return view()
            .ViewportPoint({note.rect.x + note.rect.width / 2, note.rect.y + note.rect.height / 2})
            .toPoint();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view().viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &event);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    std::vector<Event> NoteOns() {
        std::vector<Event> on;
        for (const Event& event : output_->events()) {
            if (event.kind == Kind::NoteOn) {
                on.push_back(event);
            }
        }
        return on;
    }

private slots:
    void initTestCase() { korrin::MessageBoxes::Install(&boxes_); }
    void cleanupTestCase() {
        korrin::MessageBoxes::Install(nullptr);
        PianoRollWindow::Chooser() = &PianoRollWindow::SaveDialog;
    }
    void init() {
        output_ = std::make_unique<FakeClockOutput>(kEveryStepAtOnce, kDelayMs);
        window_ = std::make_unique<MusicWindow>(output_.get());
        w().NoteSpeed->setText(QStringLiteral("1.0"));
        boxes_.Clear();
        QSettings().remove(QStringLiteral("PianoRoll/geometry"));
    }
    void cleanup() {
        window_.reset();
        output_.reset();
    }

    void click_putsTheCaretOnTheNotesTextAndSoundsIt() {
        Open(kText);
        QCOMPARE(model().EntryCount(), std::size_t{4});
        struct Row {
            std::size_t entry;
            int caret;
            int pitch;
        };
        for (const Row row : {Row{2, 8, 62}, Row{1, 6, 61}, Row{4, 11, 64}}) {
            output_->clear();
            Click(OnNote(row.entry));
            QCOMPARE(w().EditField2->textCursor().position, row.caret);
            QCOMPARE(w().EditField2->textCursor().anchor, row.caret);
            QCOMPARE(NoteOns(), (std::vector<Event>{{Kind::NoteOn, row.pitch, 100}}));
            QCOMPARE(w().Audition().note(), row.pitch);
            QCOMPARE(w().Audition().soundingMs(), 375);
            QCOMPARE(view().caretEntry(), row.entry);
        }
        // The rest is a gap: a click there moves nothing and sounds nothing.
        output_->clear();
        const PianoRollModel::Note rest = model().NoteOf(3);
        const QPoint gap = view()
                               .ViewportPoint({model().XOfMs(rest.startMs + rest.lengthMs / 2),
                                               model().YOfPitch(62) + 1})
                               .toPoint();
        Click(gap);
        QCOMPARE(w().EditField2->textCursor().position, 11);
        QVERIFY(NoteOns().empty());
    }

    void click_soundsTheNoteAsLongAsItIsHeardUpToTheCap() {
        // At speed 2.0 a "2" (1000 ms) is heard 500 ms, a "4" 187.5.
        w().NoteSpeed->setText(QStringLiteral("2.0"));
        Open(QStringLiteral("O4 1C 4D"));
        Click(OnNote(1));
        QCOMPARE(w().Audition().soundingMs(), 500);
        Click(OnNote(2));
        QCOMPARE(w().Audition().soundingMs(), 187);
    }

    void drag_selectsTheTextOfTheNotesItCrosses() {
        Open(kText);
        const QPoint from = OnNote(1);
        const QPoint to = OnNote(4);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, QPoint(OnNote(2).x(), from.y()), Qt::LeftButton);
        QCOMPARE(w().EditField2->textCursor().anchor, 6);
        QCOMPARE(w().EditField2->textCursor().position, 9);
        Mouse(QEvent::MouseMove, QPoint(to.x(), from.y()), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPoint(to.x(), from.y()), Qt::NoButton);
        QCOMPARE(w().EditField2->textCursor().anchor, 6);
        QCOMPARE(w().EditField2->textCursor().position, 12);
        QVERIFY2(NoteOns().empty(), "a drag sounds nothing");
    }

    void caret_outlinesItsNoteAlsoAfterEditsBeforeTheNextParse() {
        Open(kText, 0);
        QCOMPARE(view().caretEntry(), std::size_t{0});
        struct Row {
            int caret;
            std::size_t entry;
        };
        // On a note's text or after it: that note; on the rest: none.
        for (const Row row : {Row{6, 1}, Row{7, 1}, Row{8, 2}, Row{9, 2}, Row{10, 0}, Row{12, 4}}) {
            w().EditField2->setCaretOffset(row.caret);
            QCOMPARE(view().caretEntry(), row.entry);
        }
        // Typed in front of C#: the parse has not caught up, the roll still knows where the
        // notes' texts are now.
        const std::uint64_t parsed = roll().generation();
        w().EditField2->insertAt(5, QStringLiteral("8"));
        QCOMPARE(roll().generation(), parsed);
        w().EditField2->setCaretOffset(9);
        QCOMPARE(view().caretEntry(), std::size_t{2});
        Click(OnNote(4));
        QCOMPARE(w().EditField2->textCursor().position, 12);
    }

    void roll_takesTheParseTheEditorDelivers() {
        Open(kText);
        w().EditField2->setPlainText(QStringLiteral("O4 C D E F G"));
        // No parse of its own per edit.
        QCOMPARE(model().EntryCount(), std::size_t{4});
        // The worker's parse, as it arrives: the roll takes it before the editor uses it.
        w().Parse().onParsed(korrin::MusicStringParse::Parse(w().EditField2->toPlainText(),
                                                             w().Parse().generation()));
        QCOMPARE(roll().generation(), w().Parse().generation());
        QCOMPARE(model().EntryCount(), std::size_t{5});
        QCOMPARE(model().TextOf(5), (korrin::SourceRange{11, 12}));
        // The field has its colours and marks all the same.
        QCOMPARE(w().EditField2->characterStyles().size(), std::size_t{12});
        // While the roll shows, the editor's worker makes its notes along with each parse, and
        // the roll takes them as they are.
        w().EditField2->setPlainText(QStringLiteral("O4 C D E"));
        QVERIFY(w().Parse().workerStep());
        auto parsed = korrin::MusicStringParse::Parse(w().EditField2->toPlainText(),
                                                      w().Parse().generation());
        w().Parse().workerStep()(*parsed);
        QVERIFY(parsed->roll);
        QCOMPARE(parsed->roll->EntryCount(), std::size_t{3});
        w().Parse().onParsed(parsed);
        QCOMPARE(model().EntryCount(), std::size_t{3});
        QVERIFY2(parsed->roll->EntryCount() == 0, "moved, not made again");
        // A parse of an older text is left alone.
        w().Parse().onParsed(korrin::MusicStringParse::Parse(QStringLiteral("C"), 1));
        QCOMPARE(model().EntryCount(), std::size_t{3});
        roll().hide();
        QVERIFY(!w().Parse().workerStep());
    }

    void marks_areTheFieldsDiagnostics() {
        // Off the keyboard after "あ": the roll's marks are placed by characters, too.
        Open(QStringLiteral("あC<<<C O4D"));
        QCOMPARE(model().EntryCount(), std::size_t{3});
        QVERIFY(!model().NoteOf(1).marked);
        QVERIFY(model().NoteOf(2).marked);
        QVERIFY(!model().NoteOf(3).marked);
    }

    void speed_isTheEditorsPlaybackSpeed() {
        Open(kText);
        for (const int tempo : {100, 200}) {
            w().TempoSD->setValue(tempo);
            // The speed the editor plays at is a float.
            const auto speed =
                static_cast<double>(static_cast<float>(korrin::TempoCurve::TempoToSpeed(tempo)));
            QCOMPARE(model().speed(), speed);
            QCOMPARE(model().NoteOf(2).startMs, 375.0 / speed);
        }
    }

    void playback_showsTheHeardNoteAndScrollsWithIt() {
        QString text = QStringLiteral("O4 8");
        for (int i = 0; i < 200; ++i) {
            text += QStringLiteral("CDEFGAB").at(i % 7);
        }
        Open(text);
        view().ZoomBy(PianoRollModel::kMaxPixelsPerSecond / model().pixelsPerSecond(), 0);
        w().PushButton1_Action();
        QVERIFY(output_->waitIdle());
        const auto at = [this](double clockMs) {
            output_->setClock(clockMs);
            w().Follower().Refresh();
        };
        at(0.0);
        QCOMPARE(view().playingEntry(), std::size_t{0});
        // Each "8" lasts 187 ms, heard 20 ms late.
        for (const std::size_t entry : {1u, 2u, 50u, 120u}) {
            at(kDelayMs + 187.0 * static_cast<double>(entry - 1) + 1);
            QCOMPARE(view().playingEntry(), entry);
            QCOMPARE(w().Follower().shownEntry(), entry);
            const PianoRollModel::Note note = model().NoteOf(entry);
            const int left = view().horizontalScrollBar()->value();
            QVERIFY(note.rect.x >= left);
            QVERIFY(note.rect.x + note.rect.width <=
                    left + view().viewport()->width() - PianoRollView::kKeysWidth);
        }
        // Edited during the playback: the roll's entries are no longer the played ones.
        w().EditField2->insertAt(0, QStringLiteral(" "));
        at(kDelayMs + 187.0 * 130 + 1);
        QCOMPARE(view().playingEntry(), std::size_t{0});
        w().PushButton1_Action();
        QCOMPARE(view().playingEntry(), std::size_t{0});
    }

    void wheel_scrollsTheKeysShiftScrollsTheTimeCtrlZooms() {
        QString text = QStringLiteral("O2 4");
        for (int i = 0; i < 60; ++i) {
            text += QStringLiteral("CEG>");
        }
        Open(text);
        QScrollBar& across = *view().horizontalScrollBar();
        QScrollBar& down = *view().verticalScrollBar();
        across.setValue(400);
        down.setValue(300);
        const auto wheel = [this](Qt::KeyboardModifiers modifiers, QPoint angle) {
            const QPointF at(PianoRollView::kKeysWidth + 100, 50);
            QWheelEvent event(at, view().viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view().viewport(), &event);
        };
        wheel(Qt::NoModifier, QPoint(0, -120));
        QCOMPARE(across.value(), 400);
        QVERIFY(down.value() > 300);
        const int row = down.value();
        wheel(Qt::ShiftModifier, QPoint(0, -120));
        QCOMPARE(down.value(), row);
        QVERIFY(across.value() > 400);
        wheel(Qt::NoModifier, QPoint(120, 0)); // a sideways wheel
        QCOMPARE(down.value(), row);
        QCOMPARE(across.value(), 400);
        // Zoom: the moment under the pointer stays under it.
        const double zoom = model().pixelsPerSecond();
        const double atPointer = model().MsOfX(across.value() + 100);
        wheel(Qt::ControlModifier, QPoint(0, 120));
        QCOMPARE(model().pixelsPerSecond(), zoom * PianoRollView::kZoomStep);
        QVERIFY(std::abs(model().MsOfX(across.value() + 100) - atPointer) < 10.0);
        QCOMPARE(down.value(), row);
    }

    void pictures_areWrittenAsPngAndSvg() {
        Open(kText);
        QTemporaryDir dir;
        QString chosen;
        PianoRollWindow::Chooser() = [&chosen](QWidget*) { return chosen; };
        chosen = dir.filePath(QStringLiteral("melody.png"));
        w().FileExportPianoRoll_Action();
        QImage image(chosen);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(),
                 PianoRollView::kKeysWidth + static_cast<int>(std::ceil(model().ContentWidth())));
        // The rows of C#4 to E4 and two more each side.
        QCOMPARE(image.height(), static_cast<int>((64 - 61 + 1 + 4) * model().rowHeight()));
        chosen = dir.filePath(QStringLiteral("melody.svg"));
        w().FileExportPianoRoll_Action();
        QFile svg(chosen);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        QVERIFY(boxes_.warnings.isEmpty());
        // Where nothing can be written the user is told, and nothing is left behind.
        chosen = dir.filePath(QStringLiteral("missing/melody.png"));
        w().FileExportPianoRoll_Action();
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY(boxes_.warnings.front().contains(QStringLiteral("melody.png")));
        // Without notes there is no picture to make.
        w().EditField2->setPlainText(QStringLiteral("4,,"));
        chosen = dir.filePath(QStringLiteral("rests.png"));
        w().FileExportPianoRoll_Action();
        QCOMPARE(boxes_.warnings.size(), 2);
        QVERIFY(!QFile::exists(chosen));
    }

    void window_remembersItsSize() {
        Open(kText);
        roll().resize(640, 300);
        roll().close();
        window_.reset();
        window_ = std::make_unique<MusicWindow>(output_.get());
        QCOMPARE(w().PianoRoll().size(), QSize(640, 300));
    }
};

QTEST_MAIN(PianoRollTest)
#include "PianoRollTest.moc"
