// Which entry is heard at a given moment of a playback, on a clock the test moves by hand,
// and playback of a span of entries, once or in a loop.
#include "FakeClockOutput.h"
#include "RecordingOutput.h"
#include "music/MusicBox.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace korrin {
namespace {

using test::FakeClockOutput;
using test::RecordingOutput;
using Kind = RecordingOutput::Kind;
using namespace std::chrono_literals;

constexpr auto kHangLimit = 20s;

bool WaitUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

constexpr double kDelayMs = 20.0;
constexpr double kEveryStepAtOnce = 1e12;

struct HeardCase {
    double clockMs;
    MusicBox::HeardEntry heard;
};

// "O4 4C D , E": four entries of 375 ms at speed 1, heard 20 ms after the sequencer's time.
TEST(EntryHeard, FollowsTheSchedulersClockLessTheOutputDelay) {
    FakeClockOutput out(kEveryStepAtOnce, kDelayMs);
    MusicBox box(&out);
    box.ParseLine("O4 4C D , E");
    box.Play();
    ASSERT_TRUE(out.waitIdle());
    ASSERT_EQ(out.scheduled().size(), 5u);
    const std::vector<HeardCase> cases = {
        {0.0, {}},              // scheduled, not heard yet
        {19.9, {}},             // still inside the output delay
        {20.0, {1, 60, 100}},   // C reaches the ear
        {394.9, {1, 60, 100}},  //
        {395.0, {2, 62, 100}},  // D
        {770.0, {3, 0, 0}},     // the rest is an entry too
        {1144.9, {3, 0, 0}},    //
        {1145.0, {4, 64, 100}}, // E
        {1519.9, {4, 64, 100}}, //
        {1520.0, {}},           // the end has been heard
    };
    for (const HeardCase& c : cases) {
        out.setClock(c.clockMs);
        const MusicBox::HeardEntry heard = box.EntryHeardNow();
        EXPECT_EQ(heard.entry, c.heard.entry) << "at " << c.clockMs;
        EXPECT_EQ(heard.pitch, c.heard.pitch) << "at " << c.clockMs;
        EXPECT_EQ(heard.velocity, c.heard.velocity) << "at " << c.clockMs;
    }
    box.Stop();
    EXPECT_EQ(box.EntryHeardNow(), MusicBox::HeardEntry{});
}

TEST(EntryHeard, NothingWhenIdle) {
    FakeClockOutput out(kEveryStepAtOnce, kDelayMs);
    MusicBox box(&out);
    box.ParseLine("O4C");
    EXPECT_EQ(box.EntryHeardNow(), MusicBox::HeardEntry{});
}

TEST(EntryHeard, ASpanKeepsTheBoxsNumbering) {
    FakeClockOutput out(kEveryStepAtOnce, kDelayMs);
    MusicBox box(&out);
    box.ParseLine("O4 4CDEF");
    box.PlayEntries({2, 3}, false);
    ASSERT_TRUE(out.waitIdle());
    ASSERT_EQ(out.scheduled().size(), 3u);
    const std::vector<HeardCase> cases = {{20.0, {2, 62, 100}}, {395.0, {3, 64, 100}}, {770.0, {}}};
    for (const HeardCase& c : cases) {
        out.setClock(c.clockMs);
        EXPECT_EQ(box.EntryHeardNow(), c.heard) << "at " << c.clockMs;
    }
    box.Stop();
}

// To the natural end: only the span sounds, legato, the last note ended.
TEST(PlayEntries, SoundsOnlyTheSpan) {
    struct SpanCase {
        MusicBox::EntrySpan span;
        std::vector<int> started;
    };
    const std::vector<SpanCase> cases = {
        {{1, 4}, {60, 62, 64, 65}}, {{2, 3}, {62, 64}}, {{4, 4}, {65}}, {{5, 4}, {}},
        {{3, 99}, {64, 65}}, // clipped to the arrays
    };
    for (const SpanCase& c : cases) {
        FakeClockOutput out(0.0, 0.0);
        MusicBox box(&out);
        std::mutex mutex;
        std::condition_variable raised;
        bool done = false;
        box.setDonePlayingHandler([&] {
            std::lock_guard lock(mutex);
            done = true;
            raised.notify_all();
        });
        box.ParseLine("O4CDEF");
        out.clear();
        box.PlayEntries(c.span, false);
        out.setClock(1e9);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(raised.wait_for(lock, kHangLimit, [&] { return done; }));
        std::vector<int> started;
        int sounding = -1;
        for (const auto& event : out.events()) {
            if (event.kind == Kind::NoteOn) {
                EXPECT_EQ(sounding, -1) << "legato: the previous note ends first";
                started.push_back(event.value);
                sounding = event.value;
            } else if (event.kind == Kind::NoteOff && event.value == sounding) {
                sounding = -1;
            }
        }
        EXPECT_EQ(started, c.started) << c.span.first << ".." << c.span.last;
        EXPECT_EQ(sounding, -1);
    }
}

TEST(PlayEntries, ALoopGoesRoundUntilStoppedWithoutDonePlaying) {
    // A lead far beyond the loop's bound: the loop still hands over only about a second.
    FakeClockOutput out(kEveryStepAtOnce, kDelayMs);
    MusicBox box(&out);
    int donePlaying = 0;
    box.setDonePlayingHandler([&] { ++donePlaying; });
    box.ParseLine("O4 4CDE");
    box.PlayEntries({2, 3}, true); // D E D E ..., 375 ms each
    ASSERT_TRUE(out.waitIdle());
    EXPECT_EQ(out.scheduled().size(), 3u) << "a loop is handed over a second at a time";
    // Three rounds later the loop is still going, on the right entry.
    ASSERT_TRUE(out.advanceTo(3 * 750.0 + 375.0 + kDelayMs));
    EXPECT_EQ(box.EntryHeardNow().entry, 3u);
    ASSERT_TRUE(out.advanceTo(4 * 750.0 + kDelayMs));
    EXPECT_EQ(box.EntryHeardNow().entry, 2u);
    EXPECT_TRUE(box.isPlaying());
    const std::vector<PlaybackStep> steps = out.scheduled();
    ASSERT_GE(steps.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(steps[i].offsetMs, 375.0 * static_cast<double>(i)) << i;
        EXPECT_EQ(steps[i].entry, i % 2 == 0 ? 1u : 2u) << i; // numbered within the span
        EXPECT_FALSE(steps[i].final);
    }
    // Going round ends E before D starts again.
    EXPECT_EQ(steps[2].callCount, 2);
    EXPECT_EQ(steps[2].calls[0], (NoteCall{64, 0}));
    EXPECT_EQ(steps[2].calls[1], (NoteCall{62, 100}));
    box.Stop();
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(out.events().back().kind, Kind::NoteOff);
    EXPECT_EQ(donePlaying, 0);
}

TEST(PlayEntries, ALoopOfInstantEntriesPlaysOnce) {
    FakeClockOutput out(0.0, 0.0);
    MusicBox box(&out);
    std::mutex mutex;
    std::condition_variable raised;
    bool done = false;
    box.setDonePlayingHandler([&] {
        std::lock_guard lock(mutex);
        done = true;
        raised.notify_all();
    });
    box.ParseLine("O4[[[[[[[[[[[[[[[[[[[[[[[[[[[[CD"); // both last 0 ms
    out.clear();
    box.PlayEntries({1, 2}, true);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(raised.wait_for(lock, kHangLimit, [&] { return done; }));
    EXPECT_EQ(out.events().size(), 4u);
}

TEST(PlayEntries, ALoopFollowsTheRealClockToo) {
    RecordingOutput out; // no scheduler: the playback thread keeps time itself
    MusicBox box(&out);
    box.ParseLine("O4 0CD"); // 93 ms each at speed 1
    box.SetSpeed(4.0f);
    box.PlayEntries({1, 2}, true);
    std::vector<std::size_t> seen;
    ASSERT_TRUE(WaitUntil([&] {
        const std::size_t entry = box.EntryHeardNow().entry;
        if (entry != 0 && (seen.empty() || seen.back() != entry)) {
            seen.push_back(entry);
        }
        return seen.size() >= 5;
    }));
    box.Stop();
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], seen[i - 1]);
    }
    EXPECT_GE(out.events().size(), 5u);
}

} // namespace
} // namespace korrin
