// The synthesizer's sequencer performing queued playback steps, rendered offline so that its
// sample clock moves only when the test renders.
#include "sound/Synthesizer.h"

#include "music/PlaybackStep.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace korrin {
namespace {

// Remembers the notes started on it, in order; needs no SoundFont.
class NoteListeningSynthesizer : public Synthesizer {
public:
    NoteListeningSynthesizer() : Synthesizer(44100.0) {}
    void noteOn(int note, int velocity) override {
        std::lock_guard lock(mutex_);
        started_.push_back(note);
        Synthesizer::noteOn(note, velocity);
    }
    std::vector<int> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    void renderMs(double ms) {
        for (double rendered = 0.0; rendered < ms; rendered += 64000.0 / sampleRate()) {
            renderAndDrop(64);
        }
    }

private:
    std::mutex mutex_;
    std::vector<int> started_;
};

PlaybackStep StartAt(double timeMs, int note) {
    PlaybackStep step;
    step.timeMs = timeMs;
    step.add({note, 100});
    return step;
}

// Notes of 0 ms put many steps at one instant, on time or already late: all of them are
// performed in the block of that instant, in the order they were queued.
TEST(Synthesizer, StepsOfOneInstantAreAllPerformedInTheirBlockInOrder) {
    struct Case {
        const char* name;
        double fromNowMs; // negative: handed over late
    };
    for (const Case c : {Case{"on time", 10.0}, Case{"late", -5.0}}) {
        NoteListeningSynthesizer synth;
        synth.renderMs(20.0);
        const double atMs = synth.clockMs() + c.fromNowMs;
        std::vector<int> queued;
        for (int i = 0; i < 300; ++i) {
            synth.schedule(StartAt(atMs, i % 128));
            queued.push_back(i % 128);
        }
        EXPECT_EQ(synth.pendingCount(), 300u) << c.name;
        synth.renderMs(std::max(c.fromNowMs, 0.0) + 3.0);
        EXPECT_EQ(synth.pendingCount(), 0u) << c.name;
        EXPECT_EQ(synth.started(), queued) << c.name;
    }
}

TEST(Synthesizer, CancelledStepsAreNeverPerformed) {
    NoteListeningSynthesizer synth;
    synth.schedule(StartAt(synth.clockMs(), 60));
    synth.schedule(StartAt(synth.clockMs() + 50.0, 62));
    synth.schedule(StartAt(synth.clockMs() + 50.0, 64));
    synth.renderMs(10.0);
    EXPECT_EQ(synth.cancelPending(), 2u);
    EXPECT_EQ(synth.pendingCount(), 0u);
    synth.schedule(StartAt(synth.clockMs() + 100.0, 65));
    synth.renderMs(200.0);
    EXPECT_EQ(synth.started(), (std::vector<int>{60, 65}));
}

} // namespace
} // namespace korrin
