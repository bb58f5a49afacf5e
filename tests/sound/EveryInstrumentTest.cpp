// Every instrument of every SoundFont on this machine sounds as FluidSynth's own player makes
// it: a few notes per General MIDI program, exported as a MIDI file and rendered by
// `fluidsynth -F` (a program we do not control), against our offline render of the same notes,
// sample for sample. Where the two part audibly, the clicks are named: where, how long, how
// loud.
#include "AudioAnalysis.h"
#include "io/AtomicFile.h"
#include "music/MusicBox.h"
#include "smf/SmfWriter.h"
#include "sound/OfflineRenderer.h"
#include "sound/SoundFontLocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace korrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSampleRate = 44100.0;
// Quarter notes at speed 1 (375 ms): every note-on and note-off falls far inside a 64-frame
// block (frames 16537.5, 33075, 49612.5), so both players apply each at the start of the
// same block. A SoundFont maps the keys of one instrument to several samples: two octaves
// and more apart, the notes sound different ones.
constexpr const char* kMelody = "O2 4C O4 4G O6 4C";
constexpr float kSpeed = 1.0f;
constexpr double kTailMs = 1500.0;
// The melody and most of its release are compared: a second after the end of the file,
// fluidsynth's player ends its own way.
constexpr double kComparedMs = 3 * 375.0 + 900.0;
// Programs per test case, so that the cases can run side by side.
constexpr std::size_t kProgramsPerCase = 32;
constexpr std::size_t kLargeProgramsPerCase = 4;
// Loading a SoundFont this large takes about half a second, twice per program: of such a
// SoundFont only a sample of the programs is played, to keep the test within a minute.
constexpr std::uintmax_t kLargeSoundFontBytes = 32u * 1024u * 1024u;

// Every SoundFont the program could be given here: the one it finds by itself, the user's
// choice, and every other in the places it searches; each file once, however many links
// lead to it. The test SoundFont is always among them (skipped when it is missing).
std::vector<std::string> SoundFontsOnThisMachine() {
    std::vector<std::string> candidates = {kTestSoundFont, SoundFontLocator::Find().path};
    const std::vector<std::string> found = SoundFontLocator::FindAll();
    candidates.insert(candidates.end(), found.begin(), found.end());
    std::vector<std::string> soundFonts;
    std::vector<fs::path> seen;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        const fs::path real = candidate.empty() ? fs::path() : fs::canonical(candidate, error);
        if (candidate == kTestSoundFont || (!real.empty() && !error)) {
            if (std::find(seen.begin(), seen.end(), real) == seen.end()) {
                seen.push_back(real);
                soundFonts.push_back(real.empty() ? candidate : real.string());
            }
        }
    }
    return soundFonts;
}

bool IsLarge(const std::string& soundFont) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(soundFont, error);
    return !error && bytes > kLargeSoundFontBytes;
}

// Which 1-based General MIDI programs of a SoundFont one test case plays.
struct ProgramGroup {
    std::string soundFont;
    std::vector<int> programs;
};

void PrintTo(const ProgramGroup& group, std::ostream* out) {
    *out << group.soundFont << ", programs " << group.programs.front() << "-"
         << group.programs.back();
}

// 1-based programs that clicked with TimGM6mb while FluidSynth loaded samples on demand
// (Orchestra Hit, Shakuhachi, Woodblock, Guitar Fret Noise, Breath Noise, Bird Tweet,
// Telephone Ring).
constexpr int kClicked[] = {56, 77, 116, 121, 122, 124, 125};

// All 128 programs of each SoundFont, in groups; of a large one every 32nd program and
// those that clicked, in groups of a few.
std::vector<ProgramGroup> ProgramGroups() {
    std::vector<ProgramGroup> groups;
    for (const std::string& soundFont : SoundFontsOnThisMachine()) {
        std::vector<int> programs;
        for (int program = 1; program <= 128; ++program) {
            const bool clicked =
                std::find(std::begin(kClicked), std::end(kClicked), program) != std::end(kClicked);
            if (!IsLarge(soundFont) || program % 32 == 1 || clicked) {
                programs.push_back(program);
            }
        }
        const std::size_t perCase = IsLarge(soundFont) ? kLargeProgramsPerCase : kProgramsPerCase;
        for (std::size_t first = 0; first < programs.size(); first += perCase) {
            const std::size_t last = std::min(programs.size(), first + perCase);
            groups.push_back(
                {soundFont, std::vector<int>(programs.begin() + first, programs.begin() + last)});
        }
    }
    return groups;
}

std::vector<float> ReadRawFloats(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// FluidSynth's own render of the melody exported as a MIDI file, as interleaved stereo floats.
std::vector<float> FluidSynthRender(const std::string& soundFont, const MusicBox& box,
                                    int program) {
    const SmfWriter::Result smf = SmfWriter::WriteMelody(box, kSpeed, program, "t");
    const fs::path dir = fs::temp_directory_path();
    const std::string stem =
        "korrin-instrument-" + std::to_string(::getpid()) + "-" + std::to_string(program);
    const fs::path midi = dir / (stem + ".mid");
    const fs::path raw = dir / (stem + ".raw");
    AtomicFile::Write(midi, smf.bytes);
    const std::string command = "fluidsynth -ni -q -r 44100 -T raw -O float -F '" + raw.string() +
                                "' '" + soundFont + "' '" + midi.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::vector<float> samples = status == 0 ? ReadRawFloats(raw) : std::vector<float>();
    fs::remove(midi);
    fs::remove(raw);
    return samples;
}

// A click: a short stretch where our render departs from the reference by more than 1/100 of
// the reference's peak (40 dB below it, well audible on a quiet instrument). Departures less
// than a synthesizer block apart are one.
struct Click {
    std::size_t frame = 0;
    std::size_t frames = 0;
    float size = 0.0f;
};

std::vector<Click> ClicksAgainst(const std::vector<float>& ours, const std::vector<float>& theirs,
                                 std::size_t frames) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        peak = std::max(peak, std::fabs(theirs[i]));
    }
    std::vector<Click> clicks;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float size = std::max(std::fabs(ours[2 * frame] - theirs[2 * frame]),
                                    std::fabs(ours[2 * frame + 1] - theirs[2 * frame + 1]));
        if (size <= 0.01f * peak) {
            continue;
        }
        if (clicks.empty() ||
            frame > clicks.back().frame + clicks.back().frames + test::kBlockFrames) {
            clicks.push_back({frame, 0, 0.0f});
        }
        clicks.back().frames = frame + 1 - clicks.back().frame;
        clicks.back().size = std::max(clicks.back().size, size / peak);
    }
    return clicks;
}

std::string Describe(const std::vector<Click>& clicks) {
    std::ostringstream text;
    for (const Click& click : clicks) {
        text << (text.tellp() > 0 ? "; " : "") << "at " << click.frame / (kSampleRate / 1000.0)
             << " ms for " << click.frames << " frames, up to " << click.size * 100.0f
             << "% of the peak";
    }
    return text.str();
}

class EveryInstrument : public testing::TestWithParam<ProgramGroup> {};

TEST_P(EveryInstrument, SoundsAsFluidSynthsOwnPlayerSampleForSampleWithoutClicks) {
    const std::string& soundFont = GetParam().soundFont;
    if (!fs::exists(soundFont) || std::system("command -v fluidsynth >/dev/null") != 0) {
        GTEST_SKIP() << "needs the fluidsynth program and " << soundFont
                     << " (scripts/install-deps)";
    }
    MusicBox box;
    box.ParseLine(kMelody);
    const NoteArrays notes{box.Pitch(), box.Velocity(), box.Duration()};
    const auto comparedFrames = static_cast<std::size_t>(kComparedMs / 1000.0 * kSampleRate);
    for (const int program : GetParam().programs) {
        SCOPED_TRACE("program " + std::to_string(program) + " of " + soundFont);
        // A fresh synthesizer per program, as fluidsynth starts with: nothing of the previous
        // note (its reverb) lingers.
        OfflineRenderer renderer(soundFont, kSampleRate);
        renderer.SetInstrument(program);
        const std::vector<float> ours = renderer.RenderToMemory(notes, kSpeed, kTailMs);
        const std::vector<float> theirs = FluidSynthRender(soundFont, box, program);
        ASSERT_GE(ours.size(), 2 * comparedFrames);
        ASSERT_GE(theirs.size(), 2 * comparedFrames) << "fluidsynth rendered too little";
        std::size_t firstDifference = comparedFrames;
        float largest = 0.0f;
        for (std::size_t i = 0; i < 2 * comparedFrames; ++i) {
            const float difference = std::fabs(ours[i] - theirs[i]);
            if (difference > 0.0f && firstDifference == comparedFrames) {
                firstDifference = i / 2;
            }
            largest = std::max(largest, difference);
        }
        const std::vector<Click> clicks = ClicksAgainst(ours, theirs, comparedFrames);
        EXPECT_TRUE(clicks.empty()) << "clicks " << Describe(clicks);
        EXPECT_EQ(firstDifference, comparedFrames)
            << "first differs at " << firstDifference / (kSampleRate / 1000.0) << " ms, by up to "
            << largest;
    }
}

INSTANTIATE_TEST_SUITE_P(OnThisMachine, EveryInstrument, testing::ValuesIn(ProgramGroups()),
                         [](const auto& info) {
                             const ProgramGroup& group = info.param;
                             std::string name = fs::path(group.soundFont).stem().string();
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" + std::to_string(info.index) + "_programs_" +
                                    std::to_string(group.programs.front()) + "_" +
                                    std::to_string(group.programs.back());
                         });

} // namespace
} // namespace korrin
