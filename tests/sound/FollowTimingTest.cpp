// The entry a playback reports as heard changes when its sound does: a real-time playback on
// FluidSynth's "file" driver (which renders in real time, as a sound card pulls), polled the
// way the editor's display does, against the note starts found in the recording itself.
#include "AudioAnalysis.h"
#include "music/MusicBox.h"
#include "sound/SoundEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

namespace korrin {
namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSampleRate = 44100.0;
using test::NoteStarts;

// The samples of a 16-bit stereo WAV file, as interleaved floats.
std::vector<float> ReadWav16(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            std::vector<float> samples(count);
            for (std::size_t i = 0; i < count; ++i) {
                std::int16_t value = 0;
                std::memcpy(&value, &bytes[at + 8 + 2 * i], 2);
                samples[i] = static_cast<float>(value) / 32768.0f;
            }
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// One look at the heard entry, bracketed by the sequencer's clock read just before and after:
// however late the looking thread runs, the entry was heard at some time in [beforeMs, afterMs].
struct Sample {
    double beforeMs;
    std::size_t entry;
    double afterMs;
};

TEST(FollowTiming, TheHeardEntryChangesWithTheRecordedSound) {
    if (!std::filesystem::exists(kSoundFont)) {
        GTEST_SKIP() << "needs TimGM6mb (scripts/install-deps)";
    }
    const std::filesystem::path wav =
        std::filesystem::temp_directory_path() / "korrin-follow-timing.wav";
    std::vector<Sample> samples;
    double outputDelayMs = 0.0;
    std::vector<std::int32_t> velocity;
    std::vector<std::int32_t> duration;
    {
        SoundOptions options;
        options.soundFont = kSoundFont;
        options.audioDriver = "file";
        options.driverFile = wav.string();
        SoundEngine engine(options);
        engine.start();
        ASSERT_TRUE(engine.status().ok()) << engine.status().detail;
        outputDelayMs = engine.outputDelayMs();
        MusicBox box(&engine);
        box.SetInstrument(14); // xylophone: a sharp attack that dies away
        box.ParseLine("O4 8C,E,G,O5C,O4 4G,E,8C");
        velocity = box.Velocity();
        duration = box.Duration();
        box.SetSpeed(1.0f);
        box.Play();
        while (box.isPlaying()) {
            const double beforeMs = engine.clockMs();
            const std::size_t heard = box.EntryHeardNow().entry;
            samples.push_back({beforeMs, heard, engine.clockMs()});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::vector<std::size_t> starts = NoteStarts(ReadWav16(wav));
    std::filesystem::remove(wav);
    // When each entry is heard: a note where the recording has it start, a rest where the note
    // before it has lasted its length (speed 1); the end where the last entry has.
    std::vector<double> heardMs(velocity.size() + 1, 0.0);
    std::size_t note = 0;
    for (std::size_t i = 1; i < velocity.size(); ++i) {
        if (velocity[i] > 0) {
            ASSERT_LT(note, starts.size()) << "fewer notes recorded than played";
            heardMs[i] = static_cast<double>(starts[note++]) * 1000.0 / kSampleRate + outputDelayMs;
        } else {
            heardMs[i] = heardMs[i - 1] + duration[i - 1];
        }
    }
    ASSERT_EQ(note, starts.size()) << "more notes recorded than played";
    heardMs.back() = heardMs[velocity.size() - 1] + duration.back();
    // Never ahead of the sound by more than the sequencer's block and its one-block margin
    // (2.5 ms), nor behind it by more than a driver period (5.8 ms): checked against the clock
    // around each look, so a look held up on a loaded machine is still judged fairly.
    constexpr double kAheadMs = 4.0;
    constexpr double kBehindMs = 8.0;
    std::size_t seen = 0;
    std::size_t previous = 0;
    for (const Sample& sample : samples) {
        if (sample.entry == 0) {
            continue;
        }
        ASSERT_LT(sample.entry, velocity.size());
        EXPECT_GE(sample.entry, previous) << "entries in the melody's order";
        EXPECT_GE(sample.afterMs, heardMs[sample.entry] - kAheadMs) << "entry " << sample.entry;
        EXPECT_LE(sample.beforeMs, heardMs[sample.entry + 1] + kBehindMs)
            << "entry " << sample.entry;
        seen += sample.entry != previous && velocity[sample.entry] > 0 ? 1 : 0;
        previous = sample.entry;
    }
    // A look held up on a loaded machine may miss a note altogether; what is seen must be right.
    EXPECT_GE(seen + 1, starts.size());
}

} // namespace
} // namespace korrin
