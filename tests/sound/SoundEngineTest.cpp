// The sound engine's start-up, its status when something is missing, and real-time playback
// through FluidSynth's file driver (this machine has no sound card).
#include "SoundEngine.h"

#include "SoundFontLocator.h"
#include "music/MusicBox.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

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
