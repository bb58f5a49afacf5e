// Playback of the note arrays: order of note-off and note-on, the timing rule, stop, speed
// changes and DonePlaying, with a recording output instead of sound, on a clock the test moves.
#include "FakeClockOutput.h"
#include "RecordingOutput.h"
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"
#include "music/TimerThread.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace korrin {
namespace {

using test::FakeClockOutput;
using test::RecordingOutput;
using Kind = RecordingOutput::Kind;
using Event = RecordingOutput::Event;
using namespace std::chrono_literals;

// Generous: only a hang ever gets near it.
constexpr auto kHangLimit = 20s;
// Steps are handed over when due and performed at once, as a plain output would sound them.
constexpr double kWhenDue = 0.0;
// Every step is handed over at once.
constexpr double kEveryStepAtOnce = 1e12;
// Past the end of any melody here.
constexpr double kLongAfter = 1e9;

Event On(int note) {
    return {Kind::NoteOn, note, MusicBox::kNoteVelocity};
}
Event Off(int note) {
    return {Kind::NoteOff, note, 0};
}

// Counts DonePlaying and lets a test wait for it.
class DoneWatcher {
public:
    explicit DoneWatcher(MusicBox& box) {
        box.setDonePlayingHandler([this, &box] {
            std::lock_guard lock(mutex_);
            playingWhenRaised_ = playingWhenRaised_ || box.isPlaying();
            ++count_;
            raised_.notify_all();
        });
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return raised_.wait_for(lock, kHangLimit, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool playingWhenRaised() {
        std::lock_guard lock(mutex_);
        return playingWhenRaised_;
    }

private:
    std::mutex mutex_;
    std::condition_variable raised_;
    int count_ = 0;
    bool playingWhenRaised_ = false;
};

struct OrderCase {
    const char* name;
    const char* music;
    std::vector<Event> expected;
};

class PlaybackOrder : public testing::TestWithParam<OrderCase> {};

// Played to the natural end.
TEST_P(PlaybackOrder, SendsNoteOffThenNoteOnAndEndsTheLastNote) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine(GetParam().music);
    out.clear();
    box.Play();
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_FALSE(box.isPlaying());
    EXPECT_FALSE(done.playingWhenRaised());
    EXPECT_EQ(out.events(), GetParam().expected);
    EXPECT_EQ(done.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PlaybackOrder,
    testing::Values(
        OrderCase{"Empty", "", {Off(0)}},
        OrderCase{"Legato", "O4CDE", {On(60), Off(60), On(62), Off(62), On(64), Off(64)}},
        OrderCase{"SameNoteTwice", "O4CC", {On(60), Off(60), On(60), Off(60)}},
        // The rest sends note 0 with velocity 0; nothing is ended when the entry after it
        // starts.
        OrderCase{"RestAfterNote", "O4C,D", {On(60), Off(60), Off(0), On(62), Off(62)}},
        OrderCase{"LastEntryARest", "O4C,", {On(60), Off(60), Off(0), Off(0)}},
        // Length 0 after "[[[[[[[[[[[[[[[[[[[[[[[[": started, then ended by the next entry.
        OrderCase{"ZeroDuration",
                  "O4[[[[[[[[[[[[[[[[[[[[[[[[[[[[C5D",
                  {On(60), Off(60), On(62), Off(62)}},
        // Pitch 0 (octave marks far down): lpitch 0 means nothing to end before the next entry;
        // the end of the playback ends it too, so that it does not sound on for ever.
        OrderCase{"PitchZero", "O0<C O4C", {On(0), On(60), Off(60), Off(0)}},
        OrderCase{"PitchZeroEndedByARest", "O0<C, O4C", {On(0), Off(0), On(60), Off(60)}},
        OrderCase{"PitchZeroLast", "O0<C", {On(0), Off(0)}},
        // Notes outside 0-127 never reach the output, and the playback goes on.
        OrderCase{"OutOfRange", "O0<<C O4D", {On(62), Off(62)}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<NoteCall> CallsOf(const PlaybackStep& step) {
    return {step.calls.begin(), step.calls.begin() + step.callCount};
}

TEST(PlaybackTiming, EachEntryLastsItsDurationDividedBySpeedFromTheScheduledStart) {
    FakeClockOutput out(kEveryStepAtOnce, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4 4CDEF"); // 375 ms each
    const float speed = static_cast<float>(MusicBox::CalcTEMPO2NoteSpeed(130)) * 50.0f;
    box.SetSpeed(speed);
    box.Play();
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    const std::vector<PlaybackStep> steps = out.scheduled();
    ASSERT_EQ(steps.size(), 5u);
    const double entryMs = 375.0 / static_cast<double>(speed);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_DOUBLE_EQ(steps[i].offsetMs, static_cast<double>(i) * entryMs) << i;
        EXPECT_DOUBLE_EQ(steps[i].timeMs - steps[0].timeMs, steps[i].offsetMs) << i;
    }
    EXPECT_EQ(CallsOf(steps[0]), (std::vector<NoteCall>{{60, 100}}));
    EXPECT_EQ(CallsOf(steps[1]), (std::vector<NoteCall>{{60, 0}, {62, 100}}));
    EXPECT_EQ(CallsOf(steps[4]), (std::vector<NoteCall>{{65, 0}}));
    EXPECT_TRUE(steps[4].final);
    EXPECT_EQ(box.LastPitch(), 65);
}

// Once the clock has passed the end, waiting for the thread returns only after DonePlaying
// has been raised: a test that steps the clock needs no time to let the thread finish.
TEST(PlaybackEnd, WaitUntilEndedReturnsAfterDonePlaying) {
    FakeClockOutput out(kEveryStepAtOnce, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.WaitUntilEnded(); // no playback yet: returns at once
    box.ParseLine("O4CD");
    box.Play();
    ASSERT_TRUE(out.waitIdle());
    EXPECT_TRUE(box.isPlaying());
    out.setClock(kLongAfter);
    box.WaitUntilEnded();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(box.isPlaying());
    box.WaitUntilEnded(); // already joined
    EXPECT_EQ(done.count(), 1);
}

TEST(PlaybackTiming, ASpeedChangeRetimesTheSoundingEntryAndEverythingQueuedAfterIt) {
    FakeClockOutput out(kEveryStepAtOnce, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CDE");
    box.SetSpeed(0.01f); // 50 s per entry
    box.Play();
    ASSERT_TRUE(out.advanceTo(20.0));
    box.SetSpeed(1000.0f); // the sounding C is long overdue: D starts now
    ASSERT_TRUE(out.waitIdle());
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    const std::vector<PlaybackStep> steps = out.scheduled();
    // First everything at the slow speed, then D, E and the end again, re-timed.
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_DOUBLE_EQ(steps[1].offsetMs, 500.0 / static_cast<double>(0.01f));
    EXPECT_EQ(CallsOf(steps[4]), (std::vector<NoteCall>{{60, 0}, {62, 100}}));
    EXPECT_DOUBLE_EQ(steps[4].offsetMs, 20.0);
    EXPECT_DOUBLE_EQ(steps[5].offsetMs, steps[4].offsetMs + 0.5);
    EXPECT_DOUBLE_EQ(steps[6].offsetMs, steps[5].offsetMs + 0.5);
    EXPECT_TRUE(steps[6].final);
}

TEST(PlaybackTiming, ASlowerSpeedLengthensTheSoundingEntry) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CD");
    box.SetSpeed(1000.0f);
    box.SetSpeed(0.0f); // ignored
    box.SetSpeed(-3.0f);
    box.SetSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(box.Speed(), 1000.0f);
    box.SetSpeed(0.0001f); // C would now last 5,000 s
    box.Play();
    ASSERT_TRUE(out.advanceTo(20.0));
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60)}));
    box.SetSpeed(0.00001f); // 50,000 s
    ASSERT_TRUE(out.waitIdle());
    ASSERT_TRUE(out.advanceTo(6e6)); // past the 5,000 s C had before
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60)}));
    EXPECT_EQ(done.count(), 0);
    box.SetSpeed(10000.0f);
    ASSERT_TRUE(out.waitIdle());
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60), On(62)}));
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60), On(62), Off(62)}));
}

struct ClockStallCase {
    const char* name;
    double stallMs;         // real time that passes while the scheduler's clock stands still
    double clockJumpMs;     // time that passes on both clocks while the playback thread waits
    double expectedShiftMs; // how much earlier the steps after it are stamped
};

class PlaybackClockStall : public testing::TestWithParam<ClockStallCase> {};

// Entries of 100 ms, handed over 150 ms ahead. At 120 ms the step at 200 ms is pending when
// the clock stalls, or the playback thread misses a stretch of time. Steps inside the stall
// may come late; every step after it keeps its place on the real timeline: its stamp on the
// scheduler's clock moves by what that clock lost, and by nothing else.
TEST_P(PlaybackClockStall, DelaysOnlyTheStepsInsideIt) {
    const ClockStallCase& c = GetParam();
    FakeClockOutput out(150.0, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CDEFGAB");
    box.SetSpeed(5.0f);
    box.Play();
    ASSERT_TRUE(out.advanceTo(120.0));
    out.stall(c.stallMs);
    ASSERT_TRUE(out.waitIdle());
    ASSERT_TRUE(out.advanceTo(120.0 + c.clockJumpMs));
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));

    const std::vector<PlaybackStep> steps = out.performed();
    ASSERT_EQ(steps.size(), 8u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].entry, i < 7 ? i + 1 : 0) << "each entry once, in order";
        EXPECT_DOUBLE_EQ(steps[i].offsetMs, 100.0 * static_cast<double>(i)) << i;
        const double shift = steps[i].offsetMs > 120.0 ? c.expectedShiftMs : 0.0;
        EXPECT_DOUBLE_EQ(steps[i].timeMs, steps[i].offsetMs - shift) << "step " << i;
    }
    EXPECT_TRUE(out.allNotesEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, PlaybackClockStall,
    testing::Values(
        // An audio thread starved for 90 ms: its clock resumes 90 ms behind real time.
        ClockStallCase{"ClockStalls", 90.0, 0.0, 90.0},
        ClockStallCase{"ClockStallsOverSeveralNotes", 250.0, 0.0, 250.0},
        // A clock that catches up too much runs ahead; the steps wait for real time.
        ClockStallCase{"ClockRunsAhead", -90.0, 0.0, -90.0},
        // An audio clock moves in whole periods: such jitter is no stall.
        ClockStallCase{"JitterIsNoStall", 5.0, 0.0, 0.0},
        // The playback thread itself starved: its steps are handed over late, stamped as ever.
        ClockStallCase{"ThreadLate", 0.0, 230.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Before anything has been performed, a clock that stands still is sound that has not started
// yet: the melody starts when it can, with nothing crammed together.
TEST(PlaybackClockStall, BeforeTheFirstStepIsPerformedMovesTheWholeMelody) {
    FakeClockOutput out(150.0, 0.0, /*rendersOnlyWhenTold=*/true);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CDE");
    box.SetSpeed(5.0f); // 100 ms per entry
    box.Play();
    ASSERT_TRUE(out.waitIdle());
    out.stall(300.0);
    ASSERT_TRUE(out.waitIdle());
    ASSERT_TRUE(out.advanceTo(10.0));
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    out.render(); // what was handed over after the clock's last move
    const std::vector<PlaybackStep> steps = out.performed();
    ASSERT_EQ(steps.size(), 4u);
    for (const PlaybackStep& step : steps) {
        EXPECT_DOUBLE_EQ(step.timeMs, step.offsetMs);
    }
}

class PlaybackStop : public testing::TestWithParam<bool> {};

// With and without a scheduler that queues ahead.
TEST_P(PlaybackStop, EndsAVeryLongNoteAtOnceAndRaisesNothing) {
    FakeClockOutput out(GetParam() ? kEveryStepAtOnce : kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4C1D"); // at this speed D would last about 8,600 years
    box.SetSpeed(std::numeric_limits<float>::min());
    box.Play();
    ASSERT_TRUE(out.advanceTo(10.0));
    box.Stop();
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60)}));
    // Play right after Stop always starts: it plays to the end and says so.
    box.SetSpeed(1000.0f);
    box.Play();
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(out.allNotesEnded());
}

INSTANTIATE_TEST_SUITE_P(Schedulers, PlaybackStop, testing::Bool());

TEST(PlaybackStop, DuringTheLastEntryEndsItWithoutDonePlaying) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4C");
    box.SetSpeed(0.01f);
    box.Play();
    ASSERT_TRUE(out.advanceTo(10.0));
    box.Stop();
    box.Stop(); // a second Stop has nothing to do
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60)}));
    out.setClock(kLongAfter); // no thread is left to end the melody
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(box.LastPitch(), 60);
}

TEST(PlaybackStop, EndsANoteZeroLeftSoundingEarlier) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    box.ParseLine("O0<C O4C");
    box.SetSpeed(1000.0f);
    box.AddNote(60, 100, 1000000); // the second C, 1,000 s long at this speed
    box.Play();
    ASSERT_TRUE(out.advanceTo(20.0));
    EXPECT_EQ(out.events(), (std::vector<Event>{On(0), On(60), Off(60), On(60)}));
    box.Stop();
    EXPECT_TRUE(out.allNotesEnded());
    EXPECT_EQ(out.events().back(), Off(0));
}

TEST(PlaybackStop, WithNothingEverPlayedDoesNothing) {
    RecordingOutput out;
    MusicBox box(&out);
    box.Stop();
    EXPECT_EQ(box.tim(), nullptr);
    EXPECT_TRUE(out.events().empty());
}

TEST(Playback, PlayWhilePlayingIsIgnored) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4C");
    box.SetSpeed(0.01f);
    box.Play();
    const TimerThread* first = box.tim();
    box.ParseLine("O4D"); // the running playback plays its own copy
    box.Play();
    EXPECT_EQ(box.tim(), first);
    box.SetSpeed(1000.0f);
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60)}));
}

// A copy made beforehand (off the GUI thread, in the editor) plays as PlayEntries would.
TEST(Playback, PlayCopyPlaysTheCopyItIsGiven) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CDE");
    const MusicBox::EntrySpan span{2, 3};
    box.PlayCopy(box.CopyOf(span), span, false);
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(out.events(), (std::vector<Event>{On(62), Off(62), On(64), Off(64)}));
}

TEST(Playback, NaturalEndOfAnEarlierPlaybackNeverReachesALaterOne) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4C");
    box.Play();
    out.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    box.SetSpeed(0.01f);
    box.Play();
    ASSERT_TRUE(out.advanceTo(kLongAfter + 20.0));
    box.Stop();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(done.playingWhenRaised());
}

TEST(Playback, DonePlayingHandlerMayStartTheNextPlayback) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    std::mutex mutex;
    std::condition_variable allDone;
    int rounds = 0;
    box.setDonePlayingHandler([&] {
        std::lock_guard lock(mutex);
        if (++rounds < 3) {
            box.Play();
        }
        allDone.notify_all();
    });
    box.ParseLine("O4C");
    box.Play();
    // Each round starts from the handler before `rounds` is counted, on the clock as it was.
    for (int round = 1; round <= 3; ++round) {
        out.setClock(kLongAfter * round);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(allDone.wait_for(lock, kHangLimit, [&] { return rounds == round; }));
    }
    box.Stop();
}

TEST(Playback, DestroyingTheBoxDuringPlaybackEndsTheNote) {
    FakeClockOutput out(kWhenDue, 0.0);
    {
        MusicBox box(&out);
        box.setDonePlayingHandler([] { ADD_FAILURE() << "no DonePlaying after a stop"; });
        box.ParseLine("O4C");
        box.Play();
        ASSERT_TRUE(out.advanceTo(10.0));
    }
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), Off(60)}));
}

TEST(Playback, InstrumentChangeDuringPlaybackReachesTheOutputAtOnce) {
    FakeClockOutput out(kWhenDue, 0.0);
    MusicBox box(&out);
    box.ParseLine("O4C");
    box.Play();
    ASSERT_TRUE(out.advanceTo(10.0));
    box.SetInstrument(41);
    box.Stop();
    EXPECT_EQ(out.events(), (std::vector<Event>{On(60), {Kind::Program, 40, 0}, Off(60)}));
}

TEST(Playback, WithoutAnOutputStillKeepsTimeAndEnds) {
    MusicBox box;
    DoneWatcher done(box);
    box.ParseLine("CDE");
    box.SetSpeed(1000.0f);
    box.Play();
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(box.LastPitch(), 52);
}

TEST(Playback, TenThousandRapidPlayStopCyclesLeaveNoNoteSounding) {
    FakeClockOutput out(kWhenDue, 0.0);
    out.stopRecordingSteps();
    MusicBox box(&out);
    DoneWatcher done(box);
    box.ParseLine("O4CDEFGAB");
    // 10 ms per entry; the clock moves while the thread starts, so cycles stop at every point
    // of the melody short of its end (70 ms), racing the thread as they go.
    box.SetSpeed(50.0f);
    for (int i = 0; i < 10000; ++i) {
        const double startMs = 100.0 * i;
        out.setClock(startMs);
        box.Play();
        ASSERT_TRUE(box.isPlaying()) << "cycle " << i;
        out.setClock(startMs + 10.0 * (i % 7) + 5.0);
        box.Stop();
        ASSERT_FALSE(box.isPlaying()) << "cycle " << i;
    }
    EXPECT_TRUE(out.allNotesEnded());
    EXPECT_EQ(done.count(), 0);
}

} // namespace
} // namespace korrin
