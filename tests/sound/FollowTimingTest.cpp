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

struct Change {
    std::size_t entry;
    double clockMs; // the sequencer's clock when the change was seen
};

TEST(FollowTiming, TheHeardEntryChangesWithTheRecordedSound) {
    if (!std::filesystem::exists(kSoundFont)) {
        GTEST_SKIP() << "needs TimGM6mb (scripts/install-deps)";
    }
    const std::filesystem::path wav =
        std::filesystem::temp_directory_path() / "korrin-follow-timing.wav";
    std::vector<Change> changes;
    double outputDelayMs = 0.0;
    std::vector<std::size_t> noteEntries;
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
        for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
            if (box.Velocity()[i] > 0) {
                noteEntries.push_back(i);
            }
        }
        box.SetSpeed(1.0f);
        box.Play();
        std::size_t shown = 0;
        while (box.isPlaying()) {
            const std::size_t heard = box.EntryHeardNow().entry;
            const double now = engine.clockMs();
            if (heard != shown) {
                shown = heard;
                if (heard != 0 && box.Velocity()[heard] > 0) {
                    changes.push_back({heard, now});
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::vector<std::size_t> starts = NoteStarts(ReadWav16(wav));
    std::filesystem::remove(wav);
    ASSERT_EQ(starts.size(), noteEntries.size());
    // A poll held up on a loaded machine may miss a change; what is seen must be right.
    ASSERT_GE(changes.size(), noteEntries.size() - 1);
    std::vector<double> lags;
    std::size_t previous = 0;
    for (const Change& change : changes) {
        const auto note = std::find(noteEntries.begin(), noteEntries.end(), change.entry);
        ASSERT_NE(note, noteEntries.end()) << "entry " << change.entry << " is no note";
        const auto k = static_cast<std::size_t>(note - noteEntries.begin());
        EXPECT_TRUE(lags.empty() || k > previous) << "changes in the melody's order";
        previous = k;
        // The recording's frame 0 is the sequencer's time 0: the driver pulls every frame.
        const double heardMs =
            static_cast<double>(starts[k]) * 1000.0 / kSampleRate + outputDelayMs;
        lags.push_back(change.clockMs - heardMs);
    }
    for (std::size_t i = 0; i < lags.size(); ++i) {
        // Never ahead of the sound by more than the sequencer's block and its one-block margin
        // (2.5 ms); behind it by no more than a driver period and the polling, with a wide
        // allowance for a loaded machine.
        EXPECT_GE(lags[i], -4.0) << "note " << i;
        EXPECT_LE(lags[i], 50.0) << "note " << i;
    }
    std::sort(lags.begin(), lags.end());
    RecordProperty("lag_min_ms", std::to_string(lags.front()));
    RecordProperty("lag_median_ms", std::to_string(lags[lags.size() / 2]));
    RecordProperty("lag_max_ms", std::to_string(lags.back()));
    std::printf("heard-entry lag behind the recorded note start (+%.1f ms output delay): "
                "min %.2f, median %.2f, max %.2f ms\n",
                outputDelayMs, lags.front(), lags[lags.size() / 2], lags.back());
}

} // namespace
} // namespace korrin
