// The import dialog's two plays and compare roll, offscreen, on a note output whose clock the
// test moves: each play button starts its play and stops the other, a second press stops it,
// and closing the dialog any way stops both, leaving no note sounding.
#include "FakeClockOutput.h"
#include "ImportFixtures.h"
#include "editor/MusicStringField.h"
#include "importdialog/ImportCompareRoll.h"
#include "importdialog/ZanMidiWindow.h"
#include "music/NotePlayer.h"
#include "sound/DeferredNoteOutput.h"

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using korrin::NotePlayer;
using korrin::ZanMidiWindow;
using korrin::test::FakeClockOutput;
using namespace korrin::test;

namespace {

const korrin::test::Bytes kTempo120 = {0x07, 0xA1, 0x20};

// A chord on a quarter, then a melody note: the plain conversion writes the chord's notes one
// after another, so only its first starts in time.
Bytes ChordFile() {
    return SmfBuilder()
        .header(1, 480, 2)
        .track(TrackEvents().meta(0, 0x51, kTempo120).end())
        .track(TrackEvents()
                   .at(0, {0xC0, 40})
                   .at(0, {0x90, 60, 100})
                   .at(0, {0x90, 64, 100})
                   .at(0, {0x90, 67, 100})
                   .at(480, {0x80, 60, 0})
                   .at(480, {0x80, 64, 0})
                   .at(480, {0x80, 67, 0})
                   .at(480, {0x90, 72, 100})
                   .at(960, {0x80, 72, 0})
                   .end())
        .bytes();
}

} // namespace

class ImportCompareTest : public QObject {
    Q_OBJECT

private:
    RecordingMessageBoxes boxes_;
    FixtureDir fixtures_;
    std::unique_ptr<FakeClockOutput> output_;
    std::unique_ptr<NotePlayer> editor_;
    std::unique_ptr<ZanMidiWindow> window_;
    int editorQuieted_ = 0;

    ZanMidiWindow& w() { return *window_; }
    void Load() {
        w().show();
        w().LoadMidiData(fixtures_.Write(QStringLiteral("chord.mid"), ChordFile()));
        QTRY_VERIFY_WITH_TIMEOUT(!w().busy(), 10000);
    }
    void CheckStopped() {
        QVERIFY(!w().originalPlaying());
        QVERIFY(!w().convertedPlaying());
        QCOMPARE(w().OriginalPB->text(), QStringLiteral("元の曲を再生"));
        QCOMPARE(w().ConvertedPB->text(), QStringLiteral("変換後を再生"));
        QVERIFY(output_->allNotesEnded());
        QCOMPARE(output_->pendingCount(), std::size_t{0});
        // The editor's instrument is the last one sent.
        QCOMPARE(output_->events().back().kind, RecordingOutput::Kind::Program);
        QCOMPARE(output_->events().back().value, 6);
    }

private slots:
    void initTestCase() { korrin::MessageBoxes::Install(&boxes_); }
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }
    void init() {
        output_ = std::make_unique<FakeClockOutput>(100.0, 0.0);
        editor_ = std::make_unique<NotePlayer>(output_.get());
        editor_->SetInstrument(7);
        window_ = std::make_unique<ZanMidiWindow>();
        editorQuieted_ = 0;
        w().setSound(editor_.get(), [this] { ++editorQuieted_; });
        Load();
    }
    void cleanup() { window_.reset(); }

    void roll_showsWhatTheConversionKept() {
        const auto& notes = w().CompareRoll->notes();
        QVERIFY(notes != nullptr);
        QCOMPARE(notes->original.notes().size(), std::size_t{4});
        QCOMPARE(notes->KeptCount(), std::size_t{1});
        QVERIFY2(w().CompareRoll->toolTip().contains(QStringLiteral("省かれた 3")),
                 qPrintable(w().KestoMusicEF->toPlainText()));
        // Widening the window shows the roll under the track list.
        w().resize(900, 440);
        QVERIFY(w().rect().contains(w().CompareRoll->geometry()));
        const QImage picture = w().CompareRoll->grab().toImage();
        bool kept = false;
        bool dropped = false;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                kept = kept || picture.pixel(x, y) == korrin::ImportCompareRoll::kKept;
                dropped = dropped || picture.pixel(x, y) == korrin::ImportCompareRoll::kDropped;
            }
        }
        QVERIFY(kept);
        QVERIFY(dropped);
    }

    void plays_stopEachOther() {
        w().OriginalPB->click();
        QVERIFY(w().originalPlaying());
        QCOMPARE(w().OriginalPB->text(), QStringLiteral("停止"));
        QCOMPARE(editorQuieted_, 1);
        QVERIFY(output_->waitIdle());
        // The file's program, then the chord, all within the lead.
        const auto events = output_->events();
        QVERIFY(events.size() >= 4);
        QCOMPARE(events[1], (RecordingOutput::Event{RecordingOutput::Kind::Program, 40, 0}));

        w().ConvertedPB->click();
        QVERIFY(!w().originalPlaying());
        QVERIFY(w().convertedPlaying());
        QCOMPARE(w().OriginalPB->text(), QStringLiteral("元の曲を再生"));
        QCOMPARE(w().ConvertedPB->text(), QStringLiteral("停止"));
        QVERIFY(output_->waitIdle());

        w().OriginalPB->click();
        QVERIFY(w().originalPlaying());
        QVERIFY(!w().convertedPlaying());

        w().OriginalPB->click();
        CheckStopped();

        w().ConvertedPB->click();
        QVERIFY(w().convertedPlaying());
        w().ConvertedPB->click();
        CheckStopped();
    }

    // A play that reaches its end gives its button back.
    void play_endsByItself() {
        w().OriginalPB->click();
        QVERIFY(output_->waitIdle());
        output_->setClock(1e9);
        QTRY_VERIFY(!w().originalPlaying());
        QTRY_COMPARE(w().OriginalPB->text(), QStringLiteral("元の曲を再生"));
    }

    // The sound under the editor's output is replaced (the settings dialog's Apply): the next
    // play of the original sounds on the new one, not on the clock of the one that went.
    void original_playsOnTheNewSoundAfterIt() {
        FakeClockOutput newSound(100.0, 0.0);
        korrin::DeferredNoteOutput output;
        output.attach(output_.get());
        NotePlayer editor(&output);
        w().setSound(&editor);
        w().OriginalPB->click();
        QVERIFY(output_->waitIdle());
        w().StopForNewSound();
        QVERIFY(!w().originalPlaying());
        output.attach(&newSound);
        const std::size_t heardBefore = output_->events().size();
        w().OriginalPB->click();
        QVERIFY(newSound.waitIdle());
        const auto events = newSound.events();
        QVERIFY(std::any_of(events.begin(), events.end(), [](const RecordingOutput::Event& event) {
            return event.kind == RecordingOutput::Kind::NoteOn;
        }));
        QCOMPARE(output_->events().size(), heardBefore);
        w().setSound(nullptr); // stops the play before the editor goes
    }

    void closing_stopsBoth_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("original");
        QTest::newRow("OK, original") << 0 << true;
        QTest::newRow("Cancel, converted") << 1 << false;
        QTest::newRow("close box, original") << 2 << true;
        QTest::newRow("close box, converted") << 2 << false;
    }
    void closing_stopsBoth() {
        QFETCH(int, way);
        QFETCH(bool, original);
        (original ? w().OriginalPB : w().ConvertedPB)->click();
        QVERIFY(w().originalPlaying() || w().convertedPlaying());
        QVERIFY(output_->waitIdle());
        const std::array<std::function<void()>, 3> ways = {[this] { w().ConvPB->click(); },
                                                           [this] { w().CancelPB->click(); },
                                                           [this] { w().close(); }};
        ways[static_cast<std::size_t>(way)]();
        QVERIFY(w().isHidden());
        CheckStopped();
    }
};

QTEST_MAIN(ImportCompareTest)
#include "ImportCompareTest.moc"
