#include "music/MelodyLength.h"
#include "music/MusicBox.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korrin {
namespace {

struct TempoRow {
    double tempo;
    std::int32_t bpm;
    double speed;
};

class TempoToBpmAndSpeed : public testing::TestWithParam<TempoRow> {};

TEST_P(TempoToBpmAndSpeed, MatchesTheTellingValues) {
    const TempoRow row = GetParam();
    EXPECT_EQ(MusicBox::CalcTEMPO2BPM(row.tempo), row.bpm);
    EXPECT_NEAR(MusicBox::CalcTEMPO2NoteSpeed(row.tempo), row.speed, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, TempoToBpmAndSpeed,
                         testing::Values(TempoRow{1, 25, 0.1}, TempoRow{10, 56, 0.1},
                                         TempoRow{22, 77, 0.1}, TempoRow{33, 83, 0.20146},
                                         TempoRow{56, 83, 0.20146}, TempoRow{100, 111, 0.62119},
                                         TempoRow{130, 144, 0.99701}, TempoRow{150, 163, 1.17597},
                                         TempoRow{200, 278, 1.94682},
                                         TempoRow{255, 1353, 4.23173}));

TEST(TempoCurve, TempoToBpmEdges) {
    EXPECT_EQ(MusicBox::CalcTEMPO2BPM(0), 20);
    // Far below the curve's range the BPM never drops under 1.
    EXPECT_EQ(MusicBox::CalcTEMPO2BPM(-1000), 1);
    // The curve explodes for huge values; the result saturates instead of overflowing.
    EXPECT_EQ(MusicBox::CalcTEMPO2BPM(1e9), std::numeric_limits<std::int32_t>::max());
}

TEST(TempoCurve, TempoFlatFromFortyToFiftySix) {
    for (int tempo = 33; tempo <= 56; ++tempo) {
        EXPECT_EQ(MusicBox::CalcTEMPO2BPM(tempo), 83) << "TEMPO " << tempo;
    }
}

TEST(TempoCurve, BpmToSpeed) {
    EXPECT_DOUBLE_EQ(MusicBox::CalcBPM2NoteSpeed(77), 0.1);
    EXPECT_NEAR(MusicBox::CalcBPM2NoteSpeed(144), 0.99701, 1e-5);
    EXPECT_NEAR(MusicBox::CalcBPM2NoteSpeed(288), 1.998, 1e-3);
}

struct BpmRow {
    double bpm;
    std::int32_t tempo;
};

class BpmToTempo : public testing::TestWithParam<BpmRow> {};

TEST_P(BpmToTempo, FindsTheStep) {
    EXPECT_EQ(MusicBox::CalcBPM2TEMPO(GetParam().bpm), GetParam().tempo)
        << "BPM " << GetParam().bpm;
}

INSTANTIATE_TEST_SUITE_P(WholeNumbers, BpmToTempo,
                         testing::Values(BpmRow{144, 130}, BpmRow{84, 57}, BpmRow{20.5, 1},
                                         BpmRow{2000, 255}, BpmRow{83, 33}, BpmRow{120, 108},
                                         BpmRow{1353, 255}, BpmRow{0, 1}, BpmRow{-5, 1}));

// BPMs with a fraction that fall between two steps belong to the step whose curve interval
// holds them, not to the starting tempo: an imported 83.5 BPM melody must not play at 144.
INSTANTIATE_TEST_SUITE_P(BetweenSteps, BpmToTempo,
                         testing::Values(BpmRow{83.5, 36}, BpmRow{25.3, 1}, BpmRow{120.5, 108},
                                         BpmRow{144.5, 130}));

TEST(TempoCurve, BpmBetweenStepsLiesOnItsStepsInterval) {
    for (double bpm = 21.5; bpm < 1353; bpm += 1.0) {
        const std::int32_t tempo = MusicBox::CalcBPM2TEMPO(bpm);
        ASSERT_GE(tempo, 1);
        ASSERT_LE(tempo, 255);
        EXPECT_LE(TempoCurve::BpmAt(tempo - 1), bpm) << "BPM " << bpm;
        EXPECT_LE(bpm, std::ceil(TempoCurve::BpmAt(tempo))) << "BPM " << bpm;
    }
}

// A TEMPO's BPM leads back to the first TEMPO with that BPM: the same TEMPO except inside the
// flat stretches of the curve.
TEST(TempoCurve, RoundTripLandsOnTheFirstTempoWithThatBpm) {
    for (int tempo = 1; tempo <= 255; ++tempo) {
        const std::int32_t bpm = MusicBox::CalcTEMPO2BPM(tempo);
        const std::int32_t back = MusicBox::CalcBPM2TEMPO(bpm);
        EXPECT_LE(back, tempo);
        EXPECT_EQ(MusicBox::CalcTEMPO2BPM(back), bpm) << "TEMPO " << tempo;
    }
    EXPECT_EQ(MusicBox::CalcBPM2TEMPO(MusicBox::CalcTEMPO2BPM(40)), 33);
    EXPECT_EQ(MusicBox::CalcBPM2TEMPO(MusicBox::CalcTEMPO2BPM(200)), 200);
}

// The rate is what playback makes of a quarter note: a melody of n quarter notes at a speed
// lasts exactly n minutes' worth of that rate, whatever the BPM label says.
TEST(TempoCurve, QuarterNotesPerMinuteIsWhatPlaybackHears) {
    MusicBox box;
    box.ParseLine("O4 4CDEF GAB>C");
    const NoteArrays notes{box.Pitch(), box.Velocity(), box.Duration()};
    for (const double speed : {0.1, 0.21875637584986052, 0.9970134232577879, 1.0, 4.2317}) {
        const double heardMs = MelodyLength::Of(notes, speed);
        EXPECT_NEAR(TempoCurve::QuarterNotesPerMinute(speed), 8 * 60000.0 / heardMs, 1e-9)
            << "speed " << speed;
    }
    EXPECT_DOUBLE_EQ(TempoCurve::QuarterNotesPerMinute(1.0), 160.0);
    EXPECT_NEAR(TempoCurve::QuarterNotesPerMinute(MusicBox::CalcTEMPO2NoteSpeed(130)), 159.522,
                1e-3);
}

TEST(TempoCurve, NanBpmFallsBackToStartingTempo) {
    EXPECT_EQ(MusicBox::CalcBPM2TEMPO(std::nan("")), 130);
}

} // namespace
} // namespace korrin
