// Listens to what the synthesizer renders with the small General MIDI SoundFont.
#include "AudioAnalysis.h"
#include "music/MusicBox.h"
#include "music/TimerThread.h"
#include "sound/OfflineRenderer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

using test::Mono;

constexpr double kRate = 44100.0;
constexpr std::size_t kBlock = 64;
const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

NoteArrays Parsed(std::string_view music) {
    MusicBox box;
    box.ParseLine(music);
    return {box.Pitch(), box.Velocity(), box.Duration()};
}

// A fresh synthesizer for every rendering, so that two renderings differ only by their notes.
std::vector<float> Render(const NoteArrays& notes, float speed, double tailMs, int instrument = 1) {
    OfflineRenderer renderer(kSoundFont, kRate);
    renderer.SetInstrument(instrument);
    return Mono(renderer.RenderToMemory(notes, speed, tailMs));
}

std::size_t Frames(double ms) {
    return static_cast<std::size_t>(std::lround(ms * kRate / 1000.0));
}

// The first sample where two renderings part: the synthesizer is deterministic, so that is
// where the note one of them has and the other lacks begins to sound.
std::size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t size = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return size;
}

TEST(RenderedSound, ConcertAIsAt440Hz) {
    const std::vector<float> sound = Render(Parsed("O4A"), 1.0f, 500.0);
    const double hz = test::DominantFrequency(sound, Frames(50), Frames(450), kRate);
    EXPECT_NEAR(hz, 440.0, 4.4);
}

TEST(RenderedSound, OnsetsFallWhereTheTimingRulePutsThem) {
    const auto speed = static_cast<float>(MusicBox::CalcTEMPO2NoteSpeed(130));
    const std::vector<float> melody = Render(Parsed("O4 4CDEF"), speed, 500.0);
    // Where each note starts: where the melody parts from the same melody with that note and
    // all after it replaced by rests, less the silence at the head of that note's sample
    // (measured on the note alone, started at the same moment as the melody's first note).
    const char* withoutLater[] = {"O4 4,,,,", "O4 4C,,,", "O4 4CD,,", "O4 4CDE,"};
    const char* alone[] = {"O4 4C", "O4 4D", "O4 4E", "O4 4F"};
    const std::vector<float> silence = Render(Parsed("O4 4,,,,"), speed, 500.0);
    const double entryMs = 375.0 / static_cast<double>(speed);
    for (int k = 0; k < 4; ++k) {
        const std::size_t parting =
            FirstDifference(melody, Render(Parsed(withoutLater[k]), speed, 500.0));
        const std::size_t headSilence =
            FirstDifference(Render(Parsed(alone[k]), speed, 500.0), silence);
        ASSERT_GE(parting, headSilence);
        const std::size_t onset = parting - headSilence;
        const double expected = k * entryMs * kRate / 1000.0;
        EXPECT_NEAR(static_cast<double>(onset), expected, static_cast<double>(kBlock))
            << "note " << k + 1;
        EXPECT_GT(test::Rms(melody, onset, onset + Frames(100)), 1e-3) << "note " << k + 1;
    }
}

// 100,000 rests of no length, then A: the synthesizer never holds more steps than a playback
// may hand it, and the A still sounds at the very start, where the timing rule puts it.
TEST(RenderedSound, StepsOfNoLengthStayFewAndKeepTheirInstant) {
    const std::string music = "O4" + std::string(20, '[') + std::string(100000, ',') + "4A";
    OfflineRenderer renderer(kSoundFont, kRate);
    const std::vector<float> sound = Mono(renderer.RenderToMemory(Parsed(music), 1.0f, 500.0));
    EXPECT_LE(renderer.peakPendingSteps(), TimerThread::kMaxPendingSteps);
    const std::vector<float> alone = Render(Parsed("O4A"), 1.0f, 500.0);
    const std::vector<float> silence = Render(Parsed("O4,"), 1.0f, 500.0);
    EXPECT_LE(FirstDifference(sound, silence), FirstDifference(alone, silence) + kBlock);
    EXPECT_NEAR(test::DominantFrequency(sound, Frames(50), Frames(350), kRate), 440.0, 4.4);
}

TEST(RenderedSound, SilenceAfterTheEnd) {
    const std::vector<float> sound = Render(Parsed("O4 4CDEF"), 1.0f, 3000.0);
    const std::size_t end = Frames(1500.0);
    EXPECT_GT(test::Rms(sound, Frames(100), end), 1e-3);
    EXPECT_LT(test::Rms(sound, end + Frames(2000), end + Frames(3000)), 1e-4);
}

TEST(RenderedSound, ARestIsSilent) {
    // A rest first: nothing at all sounds until the note.
    const std::vector<float> restFirst = Render(Parsed("O4 2,C"), 1.0f, 500.0);
    EXPECT_LT(test::Rms(restFirst, 0, Frames(740)), 1e-6); // -120 dB
    EXPECT_GT(test::Rms(restFirst, Frames(760), Frames(1000)), 1e-3);
    // A long rest after a short note: the note dies away and the rest is silent.
    const std::vector<float> restAfter = Render(Parsed("O4 8C 1,,"), 1.0f, 100.0);
    EXPECT_LT(test::Rms(restAfter, Frames(2000), Frames(3000)), 1e-4);
}

TEST(RenderedSound, InstrumentsSoundDifferent) {
    const NoteArrays a = Parsed("O4A");
    const std::vector<float> piano = Render(a, 1.0f, 100.0, 1);
    const std::vector<float> violin = Render(a, 1.0f, 100.0, 41);
    const std::vector<double> pianoProfile =
        test::HarmonicProfile(piano, Frames(100), Frames(450), kRate, 440.0, 8);
    const std::vector<double> violinProfile =
        test::HarmonicProfile(violin, Frames(100), Frames(450), kRate, 440.0, 8);
    double distance = 0.0;
    for (std::size_t h = 0; h < pianoProfile.size(); ++h) {
        distance += std::abs(pianoProfile[h] - violinProfile[h]);
    }
    EXPECT_GT(distance, 0.3);
    // Both still play the A.
    EXPECT_NEAR(test::DominantFrequency(violin, Frames(100), Frames(450), kRate, 300.0, 600.0),
                440.0, 4.4);
}

TEST(RenderedSound, InstrumentOutsideOneTo128IsIgnored) {
    OfflineRenderer renderer(kSoundFont, kRate);
    renderer.SetInstrument(41);
    renderer.SetInstrument(0);
    renderer.SetInstrument(129);
    const std::vector<float> sound = Mono(renderer.RenderToMemory(Parsed("O4A"), 1.0f, 100.0));
    EXPECT_EQ(sound, Render(Parsed("O4A"), 1.0f, 100.0, 41));
}

TEST(RenderedSound, NotesOutsideMidiAreSkippedAndTheRestStillPlays) {
    const std::vector<float> sound = Render(Parsed("O0<<C O4A"), 1.0f, 100.0);
    EXPECT_LT(test::Rms(sound, 0, Frames(490)), 1e-6);
    EXPECT_GT(test::Rms(sound, Frames(550), Frames(900)), 1e-3);
}

TEST(OfflineRenderer, MissingSoundFontIsAClearError) {
    try {
        OfflineRenderer renderer("/nonexistent/none.sf2");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("fluid-soundfont-gm"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace korrin
