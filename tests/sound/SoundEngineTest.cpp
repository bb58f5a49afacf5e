// The sound engine's start-up, its status when something is missing, and real-time playback
// through FluidSynth's file driver (this machine has no sound card).
#include "sound/SoundEngine.h"

#include "AudioAnalysis.h"
#include "music/MusicBox.h"
#include "music/TimerThread.h"
#include "sound/SoundFontLocator.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace korrin {
namespace {

using namespace std::chrono_literals;

const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Plays `music` fast on `output` and waits for DonePlaying (or gives up after a long while).
bool PlaysToTheEnd(NoteOutput& output, std::string_view music, float speed) {
    MusicBox box(&output);
    std::promise<void> done;
    box.setDonePlayingHandler([&done] { done.set_value(); });
    box.ParseLine(music);
    box.SetSpeed(speed);
    box.Play();
    return done.get_future().wait_for(20s) == std::future_status::ready;
}

std::filesystem::path TempWav(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(::getpid()) + ".wav");
}

TEST(SoundEngine, IsSilentButStartingBeforeStart) {
    SoundEngine engine;
    EXPECT_EQ(engine.status().state, SoundState::Starting);
    EXPECT_EQ(engine.stepScheduler(), nullptr);
    engine.noteOn(60, 100);
    engine.noteOff(60);
    engine.programChange(40);
}

TEST(SoundEngine, MissingSoundFontSaysWhatToInstallAndStillKeepsTime) {
    SoundOptions options;
    options.soundFont = "/nonexistent/GM.sf2";
    options.audioDriver = "file";
    SoundEngine engine(options);
    engine.start();
    const SoundStatus status = engine.status();
    EXPECT_EQ(status.state, SoundState::NoSoundFont);
    EXPECT_TRUE(Contains(status.detail, "fluid-soundfont-gm")) << status.detail;
    EXPECT_TRUE(Contains(status.detail, "/nonexistent/GM.sf2")) << status.detail;
    EXPECT_EQ(engine.stepScheduler(), nullptr);
    EXPECT_TRUE(PlaysToTheEnd(engine, "O4CDE", 100.0f));
}

TEST(SoundEngine, MissingAudioDeviceNamesTheDriverAndTheVariable) {
    SoundOptions options;
    options.soundFont = kSoundFont;
    options.audioDriver = "no-such-driver";
    SoundEngine engine(options);
    engine.start();
    const SoundStatus status = engine.status();
    EXPECT_EQ(status.state, SoundState::NoAudioDevice);
    EXPECT_TRUE(Contains(status.detail, "no-such-driver")) << status.detail;
    EXPECT_TRUE(Contains(status.detail, "KORRINMUSIC_AUDIO_DRIVER")) << status.detail;
    EXPECT_TRUE(PlaysToTheEnd(engine, "O4CDE", 100.0f));
}

TEST(SoundEngine, PlaysInRealTimeThroughTheFileDriver) {
    const std::filesystem::path wav = TempWav("korrin-engine");
    SoundOptions options;
    options.soundFont = kSoundFont;
    options.audioDriver = "file";
    options.driverFile = wav.string();
    {
        SoundEngine engine(options);
        std::promise<SoundStatus> ready;
        engine.startInBackground([&ready](const SoundStatus& status) { ready.set_value(status); });
        const SoundStatus status = ready.get_future().get();
        ASSERT_EQ(status.state, SoundState::Ok) << status.detail;
        EXPECT_EQ(status.audioDriver, "file");
        EXPECT_EQ(status.soundFont, kSoundFont);
        EXPECT_NE(engine.stepScheduler(), nullptr);
        engine.programChange(40);
        EXPECT_TRUE(PlaysToTheEnd(engine, "O4 0CDEC", 1.0f)); // about 0.4 s
        engine.noteOn(72, 100); // the keyboard, at the same time as nothing else
        engine.noteOff(72);
    }
    // Something was written, beyond the 44-byte header.
    EXPECT_GT(std::filesystem::file_size(wav), 44u + 4u * 44100u / 4u);
    std::filesystem::remove(wav);
}

TEST(SoundEngine, StopEndsPlaybackAtOnceWithSound) {
    const std::filesystem::path wav = TempWav("korrin-stop");
    SoundOptions options;
    options.soundFont = kSoundFont;
    options.audioDriver = "file";
    options.driverFile = wav.string();
    SoundEngine engine(options);
    engine.start();
    ASSERT_TRUE(engine.status().ok()) << engine.status().detail;
    MusicBox box(&engine);
    box.setDonePlayingHandler([] { ADD_FAILURE() << "no DonePlaying after a stop"; });
    box.ParseLine("O4 1C");
    box.SetSpeed(0.001f); // 25 minutes
    for (int i = 0; i < 20; ++i) {
        box.Play();
        std::this_thread::sleep_for(5ms);
        box.Stop();
        EXPECT_FALSE(box.isPlaying());
    }
    std::filesystem::remove(wav);
}

std::vector<float> ReadStereo(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) {
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    return samples;
}

// Twenty '[' make every note last 0 ms: the whole string falls due at once. The synthesizer
// must be handed only a few hundred steps at a time, and Stop must take back what it holds
// and leave nothing to sound afterwards.
TEST(SoundEngine, AFloodOfInstantNotesStaysBoundedAndStopsAtOnce) {
    const std::filesystem::path wav = TempWav("korrin-flood");
    SoundOptions options;
    options.soundFont = kSoundFont;
    options.audioDriver = "file";
    options.driverFile = wav.string();
    double stopMs = 0.0;
    {
        SoundEngine engine(options);
        engine.start();
        ASSERT_TRUE(engine.status().ok()) << engine.status().detail;
        engine.programChange(115); // a woodblock: its sound ends quickly
        MusicBox box(&engine);
        box.setDonePlayingHandler([] { ADD_FAILURE() << "no DonePlaying after a stop"; });
        std::string music = "O4" + std::string(20, '[');
        for (int i = 0; i < 200000; ++i) {
            music += "CDEFGAB"[i % 7];
        }
        box.ParseLine(music);
        box.Play();
        std::size_t mostPending = 0;
        for (int i = 0; i < 100; ++i) {
            mostPending = std::max(mostPending, engine.pendingCount());
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_LE(mostPending, TimerThread::kMaxPendingSteps);
        EXPECT_TRUE(box.isPlaying());
        const auto before = std::chrono::steady_clock::now();
        box.Stop();
        // Far above what Stop takes (bench_sound flood measures it): only a queue of the whole
        // string taken back step by step gets near it.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        EXPECT_FALSE(box.isPlaying());
        EXPECT_EQ(engine.pendingCount(), 0u);
        // Let the file driver write a second past the stop.
        stopMs = engine.clockMs();
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (engine.clockMs() < stopMs + 1000.0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(10ms);
        }
    }
    const std::vector<float> mono = test::Mono(ReadStereo(wav));
    std::filesystem::remove(wav);
    const auto frame = [](double ms) { return static_cast<std::size_t>(ms * 44.1); };
    ASSERT_GE(mono.size(), frame(stopMs + 1000.0));
    EXPECT_GT(test::Rms(mono, 0, frame(stopMs)), 1e-3);
    // After the stop the sound only dies away (release and reverb): no later 100 ms is louder
    // than the one before it, as a note performed after the stop would make it.
    double previous = test::Rms(mono, frame(stopMs + 100.0), frame(stopMs + 200.0));
    for (double ms = 200.0; ms < 1000.0; ms += 100.0) {
        const double rms = test::Rms(mono, frame(stopMs + ms), frame(stopMs + ms + 100.0));
        EXPECT_LE(rms, previous * 1.05) << ms << " ms after the stop";
        previous = rms;
    }
    EXPECT_LT(previous, 1e-3);
}

TEST(SoundFontLocator, TheVariableComesFirstAndAMissingFileIsPassedOver) {
    const char* saved = std::getenv("KORRINMUSIC_SOUNDFONT");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("KORRINMUSIC_SOUNDFONT", kSoundFont.c_str(), 1);
    EXPECT_EQ(SoundFontLocator::Find().path, kSoundFont);
    ::setenv("KORRINMUSIC_SOUNDFONT", "/nonexistent/x.sf2", 1);
    const SoundFontLocator::Result found = SoundFontLocator::Find();
    EXPECT_FALSE(found.path.empty()); // the system's default-GM
    EXPECT_EQ(found.searched.front(), "/nonexistent/x.sf2");
    saved != nullptr ? ::setenv("KORRINMUSIC_SOUNDFONT", savedValue.c_str(), 1)
                     : ::unsetenv("KORRINMUSIC_SOUNDFONT");
}

TEST(SoundFontLocator, AnExplicitFileIsTheOnlyCandidate) {
    const SoundFontLocator::Result found = SoundFontLocator::Find("/nonexistent/y.sf3");
    EXPECT_TRUE(found.path.empty());
    EXPECT_TRUE(Contains(SoundFontLocator::NotFoundMessage(found), "/nonexistent/y.sf3"));
}

} // namespace
} // namespace korrin
