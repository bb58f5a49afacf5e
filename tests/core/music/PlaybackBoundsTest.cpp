// Playback of hostile melodies and late clocks: how many steps a scheduler is handed at once,
// how fast Stop and the box's other calls answer meanwhile, and where notes land when the
// scheduler's clock jumps past several of them.
#include "FakeClockOutput.h"
#include "RecordingOutput.h"
#include "music/MusicBox.h"
#include "music/PlaybackStep.h"
#include "music/StepScheduler.h"
#include "music/TimerThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korrin {
namespace {

using test::FakeClockOutput;
using test::RecordingOutput;
using Kind = RecordingOutput::Kind;
using namespace std::chrono_literals;

// Generous: only a hang ever gets near it.
constexpr auto kHangLimit = 20s;
constexpr std::size_t kBound = TimerThread::kMaxPendingSteps;

// Lets a test wait for the natural end of a playback.
class EndWatcher {
public:
    explicit EndWatcher(MusicBox& box) {
        box.setDonePlayingHandler([this] { ended_.set_value(); });
    }
    bool waitForEnd() { return future_.wait_for(kHangLimit) == std::future_status::ready; }

private:
    std::promise<void> ended_;
    std::future<void> future_ = ended_.get_future();
};

// What a user may type: twenty '[' shorten the running length to 0 ms, then a million notes.
std::string MillionInstantNotes() {
    std::string music = "O4" + std::string(20, '[');
    for (int i = 0; i < 1000000; ++i) {
        music += "CDEFGAB"[i % 7];
    }
    return music;
}

// The synthesizer renders only when the test says so, so steps pile up as they would while
// its audio thread is busy: the playback must stop handing them over at the bound.
TEST(PlaybackBounds, AMillionInstantNotesNeverLeaveMoreThanTheBoundPendingAndStopAtOnce) {
    FakeClockOutput out(1e12, 0.0, /*rendersOnlyWhenTold=*/true);
    out.stopRecordingSteps();
    MusicBox box(&out);
    box.setDonePlayingHandler([] { ADD_FAILURE() << "no DonePlaying after a stop"; });
    box.ParseLine(MillionInstantNotes());
    ASSERT_EQ(box.EntryCount(), 1000000u);
    box.Play();
    for (int round = 0; round < 20; ++round) {
        // The thread stops handing over at the bound until the synthesizer renders; every
        // schedule() call is checked against it (mostPending).
        ASSERT_TRUE(out.waitIdle()) << round;
        ASSERT_EQ(out.pendingCount(), kBound) << round;
        out.render();
    }
    EXPECT_EQ(out.mostPending(), kBound);
    EXPECT_TRUE(box.isPlaying());
    box.Stop();
    EXPECT_FALSE(box.isPlaying());
    EXPECT_EQ(out.pendingCount(), 0u);
    EXPECT_TRUE(out.allNotesEnded());
    EXPECT_GE(out.events().size(), 20 * kBound);
}

// A scheduler whose schedule() waits until the test lets it go, like a synthesizer whose lock
// is held by its audio thread.
class GatedScheduler : public RecordingOutput, public StepScheduler {
public:
    StepScheduler* stepScheduler() override { return this; }
    double clockMs() override { return 0.0; }
    double leadMs() override { return 1e12; }
    double outputDelayMs() override { return 0.0; }
    void schedule(const PlaybackStep&) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    std::size_t pendingCount() override { return 0; }
    std::size_t cancelPending() override { return 0; }

    bool waitUntilEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangLimit, [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

TEST(PlaybackBounds, TheBoxAnswersWhileStepsAreBeingHandedOver) {
    GatedScheduler out;
    MusicBox box(&out);
    box.ParseLine("O4CDE");
    box.Play();
    ASSERT_TRUE(out.waitUntilEntered());
    auto answers = std::async(std::launch::async, [&box] {
        box.SetSpeed(2.0f);
        return box.isPlaying() && box.EntryHeardNow().entry == 1;
    });
    const bool answered = answers.wait_for(kHangLimit) == std::future_status::ready;
    out.open();
    EXPECT_TRUE(answered) << "the box's calls waited for the scheduler";
    EXPECT_TRUE(answers.get());
    box.Stop();
}

struct StallCase {
    const char* name;
    float newSpeed; // 0: no change
    std::vector<double> performedMs;
};

class PlaybackStall : public testing::TestWithParam<StallCase> {};

// "O4 4CDEFGAB": 375 ms each. C is heard, D is handed over; then the clock jumps to 1000 ms
// while the synthesizer renders nothing (D and E are late) and the speed may change there.
// The late notes keep their times and so does everything after them, at the speed in force.
TEST_P(PlaybackStall, LateStepsKeepTheirTimesAndSoDoTheStepsAfterThem) {
    FakeClockOutput out(500.0, 0.0, /*rendersOnlyWhenTold=*/true);
    MusicBox box(&out);
    EndWatcher end(box);
    box.ParseLine("O4 4CDEFGAB");
    box.Play();
    ASSERT_TRUE(out.waitIdle());
    ASSERT_EQ(out.scheduledCount(), 2u);
    out.render();
    ASSERT_TRUE(out.waitIdle());
    out.setClock(1000.0, /*render=*/false);
    ASSERT_TRUE(out.waitIdle());
    // The thread has seen the jump: it has handed over the steps the lead allows.
    EXPECT_EQ(out.scheduled().back().offsetMs, 1500.0);
    if (GetParam().newSpeed > 0.0f) {
        box.SetSpeed(GetParam().newSpeed);
        ASSERT_TRUE(out.waitIdle());
    }
    out.setClock(1e6);
    ASSERT_TRUE(end.waitForEnd());
    out.render(); // what was handed over after the jump
    std::vector<double> performedMs;
    for (const PlaybackStep& step : out.performed()) {
        performedMs.push_back(step.offsetMs);
    }
    EXPECT_EQ(performedMs, GetParam().performedMs);
    EXPECT_TRUE(out.allNotesEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PlaybackStall,
    testing::Values(StallCase{"NoSpeedChange", 0.0f, {0, 375, 750, 1125, 1500, 1875, 2250, 2625}},
                    StallCase{"SameSpeed", 1.0f, {0, 375, 750, 1125, 1500, 1875, 2250, 2625}},
                    // E sounds at the change; at double speed it would have ended at 937.5 ms, so F
                    // starts at the change and the rest follow at 187.5 ms.
                    StallCase{"DoubleSpeed", 2.0f, {0, 375, 750, 1000, 1187.5, 1375, 1562.5, 1750}},
                    // E lasts 750 ms from its own start.
                    StallCase{"HalfSpeed", 0.5f, {0, 375, 750, 1500, 2250, 3000, 3750, 4500}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two speed changes during one note, the first while the next step is still far off: each
// takes effect at its own moment.
TEST(PlaybackSpeedChange, ALaterChangeDuringTheSameNoteCountsFromItsOwnMoment) {
    FakeClockOutput out(100.0, 0.0);
    MusicBox box(&out);
    EndWatcher end(box);
    box.ParseLine("O4 4CDE"); // 375 ms each
    box.Play();
    ASSERT_TRUE(out.waitIdle());
    ASSERT_EQ(out.scheduledCount(), 1u);
    ASSERT_TRUE(out.advanceTo(100.0));
    box.SetSpeed(0.5f); // C would end at 750 ms
    ASSERT_TRUE(out.advanceTo(500.0));
    box.SetSpeed(1.0f); // C is past its 375 ms: D starts now
    ASSERT_TRUE(out.waitIdle());
    out.setClock(1e6);
    ASSERT_TRUE(end.waitForEnd());
    std::vector<double> performedMs;
    for (const PlaybackStep& step : out.performed()) {
        performedMs.push_back(step.offsetMs);
    }
    EXPECT_EQ(performedMs, (std::vector<double>{0, 500, 875, 1250}));
}

} // namespace
} // namespace korrin
