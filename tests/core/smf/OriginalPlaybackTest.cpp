// The original notes of a file played through a step scheduler whose clock the test moves:
// exactly the file's note ons and offs, at their times, after its program; stop ends every
// note; many notes at one instant stay within the scheduler's bound.
#include "FakeClockOutput.h"
#include "SmfBuilder.h"
#include "music/NoteSequencePlayback.h"
#include "smf/OriginalNotes.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace korrin {
namespace {

using test::FakeClockOutput;
using test::RecordingOutput;
using test::SmfBuilder;
using test::TrackEvents;
using Kind = RecordingOutput::Kind;
using Event = RecordingOutput::Event;

constexpr double kLeadMs = 100.0;
constexpr double kLongAfter = 1e9;

// What a performed step did, at what time since the playback started.
struct Sent {
    double atMs;
    int note;
    int velocity;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> Performed(FakeClockOutput& output, double originMs) {
    std::vector<Sent> sent;
    for (const PlaybackStep& step : output.performed()) {
        for (std::uint8_t i = 0; i < step.callCount; ++i) {
            sent.push_back({step.timeMs - originMs, step.calls[i].note, step.calls[i].velocity});
        }
    }
    return sent;
}

class DoneCounter {
public:
    explicit DoneCounter(NoteSequencePlayback& playback) {
        playback.setDonePlayingHandler([this] {
            std::lock_guard lock(mutex_);
            ++count_;
            raised_.notify_all();
        });
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return raised_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable raised_;
    int count_ = 0;
};

// Two tracks: the conductor's tempo changes from 120 to 60 BPM at the second beat; a piano
// (program 0) chord, a note repeated over itself and a velocity-0 note off on channel 2, with
// notes of channel 0 among them.
ZanMidiClass Example() {
    return ZanMidiClass(SmfBuilder()
                            .header(1, 480, 2)
                            .track(TrackEvents()
                                       .meta(0, 0x51, {0x07, 0xA1, 0x20})
                                       .meta(480, 0x51, {0x0F, 0x42, 0x40})
                                       .end())
                            .track(TrackEvents()
                                       .at(0, {0xC2, 0})
                                       .at(0, {0x92, 60, 100})
                                       .at(0, {0x92, 64, 90})
                                       .at(0, {0x90, 40, 100})
                                       .at(240, {0x92, 64, 30})
                                       .at(480, {0x82, 60, 0})
                                       .at(480, {0x92, 64, 0})
                                       .at(480, {0x80, 40, 0})
                                       .at(960, {0x92, 64, 0})
                                       .end())
                            .bytes());
}

TEST(OriginalPlaybackTest, SendsExactlyTheFilesNotesAtTheirTimes) {
    const OriginalNotes original = OriginalNotes::Of(Example(), 1, 2);
    FakeClockOutput output(kLeadMs, 0.0);
    output.setClock(1000.0);
    NoteSequencePlayback playback(&output);
    DoneCounter done(playback);
    playback.Play(original.Calls(), original.program());
    ASSERT_TRUE(output.waitIdle());
    EXPECT_TRUE(playback.isPlaying());
    // Only what lies within the lead has been handed over.
    EXPECT_EQ(output.scheduledCount(), 2u);
    ASSERT_TRUE(output.advanceTo(1000.0 + 600.0));
    EXPECT_EQ(done.count(), 0);
    output.setClock(kLongAfter);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(
        Performed(output, 1000.0),
        (std::vector<Sent>{
            {0, 60, 100}, {0, 64, 90}, {250, 64, 30}, {500, 60, 0}, {500, 64, 0}, {1500, 64, 0}}));
    EXPECT_EQ(output.events().front(), (Event{Kind::Program, 0, 0}));
    EXPECT_EQ(output.events().size(), 7u);
}

TEST(OriginalPlaybackTest, StopEndsEverySoundingNoteAndDropsTheRest) {
    const OriginalNotes original = OriginalNotes::Of(Example(), 1, 2);
    FakeClockOutput output(kLeadMs, 0.0);
    NoteSequencePlayback playback(&output);
    DoneCounter done(playback);
    playback.Play(original.Calls(), original.program());
    ASSERT_TRUE(output.advanceTo(300.0));
    playback.Stop();
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(output.pendingCount(), 0u);
    EXPECT_TRUE(output.allNotesEnded());
    output.setClock(kLongAfter);
    EXPECT_EQ(done.count(), 0);
    // Nothing of the stopped playback comes after its stop.
    const auto events = output.events();
    const auto lastOn = std::find_if(events.rbegin(), events.rend(),
                                     [](const Event& e) { return e.kind == Kind::NoteOn; });
    EXPECT_EQ(lastOn->velocity, 30);
    // Playing again starts from the beginning.
    output.clear();
    playback.Play(original.Calls(), std::nullopt);
    ASSERT_TRUE(output.waitIdle());
    EXPECT_EQ(output.events(),
              (std::vector<Event>{{Kind::NoteOn, 60, 100}, {Kind::NoteOn, 64, 90}}));
    playback.Stop();
    EXPECT_TRUE(output.allNotesEnded());
}

TEST(OriginalPlaybackTest, ManyNotesAtOnceStayWithinTheBound) {
    std::vector<TimedNoteCall> calls;
    const int count = 3 * static_cast<int>(NoteSequencePlayback::kMaxPendingSteps);
    for (int i = 0; i < count; ++i) {
        calls.push_back({10.0, {i % 128, 1 + i % 127}});
    }
    for (int i = 0; i < count; ++i) {
        calls.push_back({20.0, {i % 128, 0}});
    }
    FakeClockOutput output(1e12, 0.0, true);
    NoteSequencePlayback playback(&output);
    DoneCounter done(playback);
    playback.Play(calls, std::nullopt);
    // The scheduler renders only when told, so the queue fills up to the bound and waits.
    while (output.scheduledCount() < calls.size()) {
        ASSERT_TRUE(output.waitIdle());
        EXPECT_LE(output.pendingCount(), NoteSequencePlayback::kMaxPendingSteps);
        output.setClock(30.0);
    }
    // The last batch may have been handed over after the clock last moved.
    output.render();
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(output.mostPending(), NoteSequencePlayback::kMaxPendingSteps);
    EXPECT_EQ(output.events().size(), calls.size());
    EXPECT_TRUE(output.allNotesEnded());
}

} // namespace
} // namespace korrin
