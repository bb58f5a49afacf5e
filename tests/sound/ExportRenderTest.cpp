// The exported Standard MIDI File sounds like the editor's playback: FluidSynth's own player
// (`fluidsynth -F`, a program we do not control) renders the file, our offline renderer
// renders the same melody, and every note starts in the same 64-frame synthesizer block,
// give or take one.
#include "AudioAnalysis.h"
#include "io/AtomicFile.h"
#include "music/MusicBox.h"
#include "smf/SmfWriter.h"
#include "sound/OfflineRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace korrin {
namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSampleRate = 44100.0;
using test::kBlockFrames;
using test::NoteStarts;

std::vector<float> ReadRawFloats(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

struct MelodyCase {
    const char* name;
    const char* music;
    float speed;
    int instrument;
};

class ExportedMidi : public testing::TestWithParam<MelodyCase> {};

TEST_P(ExportedMidi, StartsEveryNoteInTheSameSynthBlockAsOurRender) {
    if (!std::filesystem::exists(kSoundFont) ||
        std::system("command -v fluidsynth >/dev/null") != 0) {
        GTEST_SKIP() << "needs the fluidsynth program and TimGM6mb (scripts/install-deps)";
    }
    const MelodyCase& c = GetParam();
    MusicBox box;
    box.ParseLine(c.music);
    const SmfWriter::Result smf = SmfWriter::WriteMelody(box, c.speed, c.instrument, "t");
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path midi = dir / ("korrin-export-" + std::string(c.name) + ".mid");
    const std::filesystem::path raw = dir / ("korrin-export-" + std::string(c.name) + ".raw");
    AtomicFile::Write(midi, smf.bytes);
    const std::string command = "fluidsynth -ni -q -r 44100 -T raw -O float -F '" + raw.string() +
                                "' " + kSoundFont + " '" + midi.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<float> theirs = ReadRawFloats(raw);
    std::filesystem::remove(midi);
    std::filesystem::remove(raw);

    OfflineRenderer renderer(kSoundFont, kSampleRate);
    renderer.SetInstrument(c.instrument);
    const std::vector<float> ours = renderer.RenderToMemory(
        NoteArrays{box.Pitch(), box.Velocity(), box.Duration()}, c.speed, 1000.0);

    const std::vector<std::size_t> theirOnsets = NoteStarts(theirs);
    const std::vector<std::size_t> ourOnsets = NoteStarts(ours);
    // Each note is heard as an onset of its own (notes are apart and struck), so the
    // comparison covers every one of them.
    std::size_t notes = 0;
    for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
        notes += box.Velocity()[i] > 0 ? 1 : 0;
    }
    ASSERT_EQ(ourOnsets.size(), notes);
    ASSERT_EQ(theirOnsets.size(), ourOnsets.size());
    for (std::size_t i = 0; i < ourOnsets.size(); ++i) {
        const auto difference = static_cast<long>(theirOnsets[i]) - static_cast<long>(ourOnsets[i]);
        EXPECT_LE(std::labs(difference), static_cast<long>(kBlockFrames))
            << "note " << i << ": fluidsynth " << theirOnsets[i] << ", ours " << ourOnsets[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, ExportedMidi,
    testing::Values(
        // TEMPO 130 (speed 0.997...): entry times are no whole milliseconds.
        MelodyCase{"Tempo130Xylophone", "O4 8C,E,G,O5C,O4 4G 8E,C 4D", 0.99728f, 14},
        MelodyCase{"FastWoodblock", "O4 0C,D,E,F,G,A,B,O5C,", 2.0f, 116},
        MelodyCase{"SlowMarimbaDotted", "O4 4C,,E 8.G, 0A", 0.5f, 13},
        MelodyCase{"Tempo130Triplets", "O4 6C,E,G, 3C,9E,G,4.C,8E", 0.99701345f, 12},
        // A division of 1920, as a tick of 1/480 quarter would last 7.8 ms. FluidSynth's player
        // rounds the tick it has reached, so it starts notes up to half a tick early and cannot
        // tell the two divisions apart here; the file's own times are checked in SmfWriterTest.
        MelodyCase{"SlowestTempoMarimba", "O4 7C9,D,4E,", 0.1f, 13}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korrin
