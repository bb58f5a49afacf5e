// PulseOutput against a real PulseAudio server: pulse_output_test.sh starts a private one
// with a null sink before running these, and points PULSE_SERVER at it.
#include "sound/PulseOutput.h"

#include "sound/SoundError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korrin {
namespace {

constexpr double kRate = 44100.0;
constexpr int kBlockFrames = 128;
constexpr double kShallowMs = 11.6;
constexpr double kDeepMs = 60.0;
// Waits for the audio thread are for something it does (a block rendered), never for time
// to pass; the limit only keeps a broken server from hanging the run.
constexpr auto kGiveUp = std::chrono::seconds(20);

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The synthesizer's place: a quiet tone, the frames it has rendered, the depth it asks for,
// and a stall it can be told to make (its thread kept from running, as a busy machine does).
class Source {
public:
    double Render(float* interleaved, int frames) {
        for (int i = 0; i < frames; ++i) {
            const float value = 0.1f * std::sin(static_cast<float>(phase_++) * 0.0627f);
            interleaved[2 * i] = value;
            interleaved[2 * i + 1] = value;
        }
        if (const int stallMs = stallMs_.exchange(0); stallMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        }
        {
            std::lock_guard lock(mutex_);
            frames_ += frames;
        }
        rendered_.notify_all();
        return depthMs_.load();
    }

    double RenderedMs() {
        std::lock_guard lock(mutex_);
        return 1000.0 * static_cast<double>(frames_) / kRate;
    }

    // Waits until `done` holds, checked after every block rendered.
    template <typename Done> bool WaitUntil(Done done) {
        std::unique_lock lock(mutex_);
        return rendered_.wait_for(lock, kGiveUp, [&] {
            lock.unlock();
            const bool result = done();
            lock.lock();
            return result;
        });
    }

    // Waits for `count` more blocks.
    bool WaitBlocks(int count) {
        std::unique_lock lock(mutex_);
        const long target = frames_ + static_cast<long>(count) * kBlockFrames;
        return rendered_.wait_for(lock, kGiveUp, [&] { return frames_ >= target; });
    }

    void AskDepth(double ms) { depthMs_ = ms; }
    void StallOnce(int ms) { stallMs_ = ms; }

private:
    std::mutex mutex_;
    std::condition_variable rendered_;
    long frames_ = 0;
    long phase_ = 0;
    std::atomic<double> depthMs_{kShallowMs};
    std::atomic<int> stallMs_{0};
};

class PulseOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr) {
            GTEST_SKIP() << "no private PulseAudio server (run through pulse_output_test.sh)";
        }
        PulseOutput::Options options;
        options.sampleRate = kRate;
        options.blockFrames = kBlockFrames;
        options.depthMs = kShallowMs;
        output_ = std::make_unique<PulseOutput>(options, [this](float* interleaved, int frames) {
            return source_.Render(interleaved, frames);
        });
        // Half a second in, the stream has settled.
        ASSERT_TRUE(source_.WaitUntil([this] { return source_.RenderedMs() > 500.0; }));
    }

    // Audio rendered that the server has not played yet.
    double AheadMs() { return source_.RenderedMs() - output_->playedMs(); }

    Source source_;
    std::unique_ptr<PulseOutput> output_;
};

TEST_F(PulseOutputTest, RendersAheadOfTheListenerByTheDepthAskedFor) {
    // Each condition is awaited block by block rather than read once, so that a moment of
    // load on the machine delays the test without failing it.
    auto near = [this](double ms) { return std::abs(AheadMs() - ms) < 6.0; };
    ASSERT_TRUE(source_.WaitUntil([&] { return near(kShallowMs); })) << AheadMs();
    ASSERT_TRUE(source_.WaitUntil([this] {
        return std::abs(output_->latencyMs() - kShallowMs) < 6.0;
    })) << output_->latencyMs();

    source_.AskDepth(kDeepMs);
    ASSERT_TRUE(source_.WaitUntil([this] { return AheadMs() > kDeepMs - 6.0; }))
        << "the buffer never deepened: " << AheadMs() << " ms ahead";
    EXPECT_EQ(output_->depthMs(), kDeepMs);
    double deepestMs = 0.0;
    for (int block = 0; block < 20; ++block) {
        ASSERT_TRUE(source_.WaitBlocks(1));
        deepestMs = std::max(deepestMs, AheadMs());
    }
    EXPECT_LT(deepestMs, kDeepMs + 8.0) << "rendered further ahead than asked";

    // Shallow again: the server plays the surplus out. (A shallow buffer may run dry now and
    // then on a busy machine; that is what the deep one is for, so underruns are not counted.)
    source_.AskDepth(kShallowMs);
    ASSERT_TRUE(source_.WaitUntil([&] { return near(kShallowMs); })) << AheadMs();
    EXPECT_EQ(output_->depthMs(), kShallowMs);
}

TEST_F(PulseOutputTest, AfterAStallTheStreamKeepsToRealTime) {
    // The audio thread stopped for longer than the buffer: the server runs dry and plays
    // silence. What is rendered late must not be played late, or every note after the stall
    // would be heard late by it: the stream's played time keeps pace with real time, and the
    // synthesizer renders the time it lost at once.
    const double playedBefore = output_->playedMs();
    const double realBefore = SteadyMs();
    source_.StallOnce(200);
    ASSERT_TRUE(source_.WaitUntil([&] { return SteadyMs() - realBefore > 200.0; }));
    // The server asks for the lost time in a few requests.
    ASSERT_TRUE(source_.WaitUntil([this] { return AheadMs() > kShallowMs - 6.0; }))
        << "the lost time was not rendered again: " << AheadMs() << " ms ahead";
    const double playedAfter = output_->playedMs();
    const double realAfter = SteadyMs();

    EXPECT_GE(output_->underruns(), 1);
    EXPECT_NEAR(playedAfter - playedBefore, realAfter - realBefore, 25.0);
}

TEST_F(PulseOutputTest, StopsPromptlyWhileTheServerWaitsForAudio) {
    source_.AskDepth(kDeepMs);
    ASSERT_TRUE(source_.WaitBlocks(4));
    output_.reset(); // joins the audio thread; a hang here fails the test by its time limit
    SUCCEED();
}

TEST(PulseOutputWithoutServer, SaysWhyItCannotConnect) {
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/korrin-test/native", 1);
    try {
        PulseOutput output(PulseOutput::Options{}, [](float*, int) { return kShallowMs; });
        ADD_FAILURE() << "connected to a server that does not exist";
    } catch (const SoundError& error) {
        EXPECT_NE(std::string(error.what()).find("PulseAudio"), std::string::npos) << error.what();
    }
    if (saved != nullptr) {
        setenv("PULSE_SERVER", previous.c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
}

} // namespace
} // namespace korrin
