// Converting one track and channel of a read file into a music string.
#include "smf/KestoMusicConverter.h"

#include "SmfExamples.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

using test::Bytes;
using test::FirstExampleNotes;
using test::kTempo100;
using test::kTempo120;
using test::SmfBuilder;
using test::TrackEvents;
using Outcome = KestoMusicResult::Outcome;

// A format-1 file: track 0 holds the tempo (if any), track 1 the given events.
ZanMidiClass TwoTracks(const Bytes& tempo, const TrackEvents& events,
                       std::uint16_t division = 480) {
    // The conductor track is written even when it has no tempo, because the header declares two
    // tracks and Convert below reads the notes from track 1. An empty tempo adds no meta event,
    // which leaves the converter on its fallback of 120 BPM.
    TrackEvents conductor;
    if (!tempo.empty()) {
        conductor.meta(0, 0x51, tempo);
    }
    return ZanMidiClass(
        SmfBuilder().header(1, division, 2).track(conductor.end()).track(events.end()).bytes());
}

// Track 1 is fixed because TwoTracks puts the notes there. Tests that need another track, or a
// limit on the string's size, call KestoMusicConverter::Convert directly.
KestoMusicResult Convert(const ZanMidiClass& file, double noteLen = 1.0, std::int32_t channel = 0) {
    return KestoMusicConverter::Convert(file, 1, channel, noteLen);
}

TEST(KestoThresholdsTest, Division480) {
    // The thresholds are ticks, built up from a quarter note of division / noteLen. With 480 and
    // 1.0 a whole note is 4 * 480 = 1920, and a dotted value is one and a half times the plain
    // one, so a dotted sixteenth is 1.5 * 120 = 180.
    const KestoMusicConverter one(480, 1.0);
    const double expected[] = {1920, 1440, 960, 720, 480, 360, 240, 180, 120};
    const double got[] = {one.p1Delta,  one.p2dDelta, one.p2Delta,   one.p4dDelta, one.p4Delta,
                          one.p8dDelta, one.p8Delta,  one.p16dDelta, one.p16Delta};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_DOUBLE_EQ(got[i], expected[i]) << i;
    }
    // A larger factor shrinks the thresholds, so the same ticks read as a longer value: a whole
    // note now needs 1920 / 4 = 480 ticks and a dotted sixteenth 180 / 4 = 45.
    const KestoMusicConverter four(480, 4.0);
    EXPECT_DOUBLE_EQ(four.p1Delta, 480);
    EXPECT_DOUBLE_EQ(four.p16dDelta, 45);
}

// One conversion and what it should yield. The factor acts on two results at once, the written
// lengths and the BPM, so the tune keeps its pace: a quarter at 120 BPM and a half at 240 BPM both
// last 500 ms.
struct ExampleCase {
    const char* what;
    Bytes tempo;
    TrackEvents events;
    double noteLen;
    std::string music;
    double bpm;
    // Number of the channel's first program change as decimal text, empty when there is none.
    // Changes to 7 and then 9 give "7".
    std::string program;
    // True when the string holds a length written as "0" or "0.", the plain and the dotted
    // sixteenth.
    bool includeZero;
};

class KestoExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(KestoExampleTest, WritesTheExpectedMusicString) {
    const ExampleCase& c = GetParam();
    const KestoMusicResult r = Convert(TwoTracks(c.tempo, c.events), c.noteLen);
    // Converted does not promise any notes: a single note of 180 ticks is dropped and still gives
    // this outcome, with empty music.
    EXPECT_EQ(r.outcome, Outcome::Converted);
    EXPECT_EQ(r.music, c.music);
    EXPECT_DOUBLE_EQ(r.bpm, c.bpm);
    EXPECT_EQ(r.program, c.program);
    EXPECT_EQ(r.includeZero, c.includeZero);
    EXPECT_FALSE(r.cut);
}

// Ticks are absolute. The events come back without end(), so a caller can append more before
// closing the track, as the tempo test does. The default note 60 is written as O3C, since 60 / 12
// - 2 = 3.
TrackEvents Note(std::uint32_t start, std::uint32_t end, std::uint8_t note = 60) {
    return TrackEvents().at(start, {0x90, note, 100}).at(end, {0x80, note, 0});
}

// At factor 1 a note or rest must exceed a dotted sixteenth, 180 ticks: 180 vanishes, 181 becomes
// "0.". Above that a value fits from one tick short of its length, so 479 is "4" and 478 is "8.".
// A rest is a length followed by a space, and a chord becomes successive notes. In "short notes
// and gaps dropped" the 160-tick note and the 80-tick gap disappear, and 2400 ticks split into a
// whole and a quarter, "1O2C4C". A note's end is measured from the latest note on, or from tick 0
// if there was none.
INSTANTIATE_TEST_SUITE_P(
    Examples, KestoExampleTest,
    ::testing::Values(
        ExampleCase{"first example", kTempo120, FirstExampleNotes(), 1.0, "4O3C8D 4E1G4G", 120, "5",
                    false},
        ExampleCase{"first example, factor 2", kTempo120, FirstExampleNotes(), 2.0,
                    "2O3C4D 2E1GG2G", 240, "5", false},
        ExampleCase{"short notes and gaps dropped", kTempo100,
                    TrackEvents()
                        .at(0, {0x90, 72, 100})
                        .at(240, {0x80, 72, 0})
                        .at(240, {0x90, 71, 100})
                        .at(400, {0x80, 71, 0})
                        .at(480, {0x90, 48, 100})
                        .at(2880, {0x80, 48, 0}),
                    1.0, "8O4C1O2C4C", 100, "", false},
        ExampleCase{"chord",
                    {},
                    TrackEvents()
                        .at(0, {0x90, 60, 100})
                        .at(0, {0x90, 64, 100})
                        .at(0, {0x90, 67, 100})
                        .at(960, {0x80, 60, 0})
                        .at(960, {0x80, 64, 0})
                        .at(960, {0x80, 67, 0}),
                    1.0,
                    "2O3CEG",
                    120,
                    "",
                    false},
        ExampleCase{"long rest",
                    {},
                    TrackEvents()
                        .at(0, {0x90, 60, 100})
                        .at(480, {0x80, 60, 0})
                        .at(2880, {0x90, 62, 100})
                        .at(3360, {0x80, 62, 0}),
                    1.0,
                    "4O3C1 4 D",
                    120,
                    "",
                    false},
        ExampleCase{"200 ticks", {}, Note(0, 200), 1.0, "0.O3C", 120, "", true},
        ExampleCase{"180 ticks dropped", {}, Note(0, 180), 1.0, "", 120, "", false},
        ExampleCase{"181 ticks", {}, Note(0, 181), 1.0, "0.O3C", 120, "", true},
        ExampleCase{"479 ticks", {}, Note(0, 479), 1.0, "4O3C", 120, "", false},
        ExampleCase{"478 ticks", {}, Note(0, 478), 1.0, "8.O3C", 120, "", false},
        ExampleCase{"rest of 180 ticks dropped",
                    {},
                    TrackEvents()
                        .at(0, {0x90, 60, 100})
                        .at(480, {0x80, 60, 0})
                        .at(660, {0x90, 62, 100})
                        .at(1140, {0x80, 62, 0}),
                    1.0,
                    "4O3CD",
                    120,
                    "",
                    false},
        ExampleCase{"rest of 181 ticks",
                    {},
                    TrackEvents()
                        .at(0, {0x90, 60, 100})
                        .at(480, {0x80, 60, 0})
                        .at(661, {0x90, 62, 100})
                        .at(1141, {0x80, 62, 0}),
                    1.0,
                    "4O3C0. 4D",
                    120,
                    "",
                    true},
        ExampleCase{"no tempo, factor 4", {}, Note(0, 480), 4.0, "1O3C", 480, "", false},
        ExampleCase{"two program changes",
                    {},
                    TrackEvents()
                        .at(0, {0xC0, 7})
                        .at(0, {0xC0, 9})
                        .at(0, {0x90, 60, 100})
                        .at(480, {0x80, 60, 0}),
                    1.0,
                    "4O3C",
                    120,
                    "7",
                    false},
        ExampleCase{
            "note 12-23 needs no octave mark", {}, Note(0, 480, 12), 1.0, "4C", 120, "", false},
        ExampleCase{"note 0 is octave -2", {}, Note(0, 480, 0), 1.0, "4O-2C", 120, "", false},
        ExampleCase{"note off before any note on",
                    {},
                    TrackEvents().at(500, {0x80, 60, 0}),
                    1.0,
                    "4O3C",
                    120,
                    "",
                    false},
        ExampleCase{"note end measures from the latest note on",
                    {},
                    TrackEvents()
                        .at(0, {0x90, 60, 100})
                        .at(960, {0x90, 62, 100})
                        .at(1440, {0x80, 60, 0})
                        .at(1440, {0x80, 62, 0}),
                    1.0,
                    "2 4O3CD",
                    120,
                    "",
                    false},
        ExampleCase{"other channels are skipped",
                    {},
                    TrackEvents()
                        .at(0, {0xC1, 3})
                        .at(0, {0x91, 60, 100})
                        .at(480, {0x81, 60, 0})
                        .at(480, {0x90, 64, 100})
                        .at(960, {0x80, 64, 0}),
                    1.0,
                    "4O3E",
                    120,
                    "",
                    false},
        ExampleCase{
            "data bytes of 0x80 and above",
            {},
            TrackEvents().at(0, {0xC0, 0xFF}).at(0, {0x90, 0xFF, 0x64}).at(480, {0x80, 0xFF, 0}),
            1.0,
            "4O19D#",
            120,
            "255",
            false},
        ExampleCase{"channel without events",
                    {},
                    TrackEvents().at(0, {0xB0, 7, 100}),
                    1.0,
                    "",
                    120,
                    "",
                    false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique
        // within the suite. "note 12-23 needs no octave mark" becomes
        // note_12_23_needs_no_octave_mark, so labels that differ just in punctuation would
        // collide.
        std::string name = info.param.what;
        for (char& ch : name) {
            // A plain char may be negative, and isalnum is undefined for negative values other
            // than EOF, hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(KestoChannelTest, ChannelNineConvertsOnlyItsOwnEvents) {
    const ZanMidiClass file = TwoTracks({}, TrackEvents()
                                                .at(0, {0x99, 36, 100})
                                                .at(480, {0x89, 36, 0})
                                                .at(480, {0x90, 60, 100})
                                                .at(960, {0x80, 60, 0}));
    EXPECT_EQ(Convert(file, 1.0, 9).music, "4O1C");
    // This note starts at tick 480, yet no rest precedes it: silence before the channel's first
    // note on is not written.
    EXPECT_EQ(Convert(file, 1.0, 0).music, "4O3C");
    // Numbers outside 0 to 15 match no event. Cutting 16 down to four bits would turn it into
    // channel 0 and return that channel's note.
    EXPECT_EQ(Convert(file, 1.0, 16).music, "");
    EXPECT_EQ(Convert(file, 1.0, -1).music, "");
}

struct TempoCase {
    const char* what;
    std::vector<Bytes> tempos; // tempo meta events of track 0, in order
    // The file's own BPM, before the mapping factor is applied.
    double bpm;
};

class KestoTempoTest : public ::testing::TestWithParam<TempoCase> {};

TEST_P(KestoTempoTest, LastUsableTempoOfTheFirstTrackWins) {
    TrackEvents conductor;
    for (const Bytes& tempo : GetParam().tempos) {
        conductor.meta(0, 0x51, tempo);
    }
    // These bytes mean 250000 microseconds a quarter, or 240 BPM, which no case expects, so a
    // tempo taken from the notes' track would show up in every case.
    const TrackEvents notes = Note(0, 480).meta(480, 0x51, {0x03, 0xD0, 0x90}); // ignored
    const ZanMidiClass file(
        SmfBuilder().header(1, 480, 2).track(conductor.end()).track(notes.end()).bytes());
    // FileBpm gives the file's speed as it stands, while Convert multiplies it by the factor: a
    // file at 100 BPM yields 100 here and 200 below.
    EXPECT_DOUBLE_EQ(KestoMusicConverter::FileBpm(file), GetParam().bpm);
    EXPECT_DOUBLE_EQ(Convert(file, 2.0).bpm, GetParam().bpm * 2);
}

// The payload is a big-endian count of microseconds per quarter note, and the BPM is 60,000,000
// divided by it: 0x0927C0 is 600000, hence 100. Fewer than three bytes, or a value of zero, which
// could not serve as divisor, leave the BPM found so far, or 120 if there was none.
INSTANTIATE_TEST_SUITE_P(
    Tempos, KestoTempoTest,
    ::testing::Values(TempoCase{"none", {}, 120}, TempoCase{"one", {{0x09, 0x27, 0xC0}}, 100},
                      TempoCase{"last wins", {{0x09, 0x27, 0xC0}, {0x07, 0xA1, 0x20}}, 120},
                      TempoCase{"fractional", {{0x06, 0x8A, 0x1B}}, 60'000'000.0 / 428571},
                      TempoCase{"extra bytes ignored", {{0x07, 0xA1, 0x20, 0x99}}, 120},
                      TempoCase{"two bytes keep the BPM", {{0x09, 0x27, 0xC0}, {0x07, 0xA1}}, 100},
                      TempoCase{"empty keeps the BPM", {{}}, 120},
                      TempoCase{"zero keeps the BPM", {{0x09, 0x27, 0xC0}, {0, 0, 0}}, 100},
                      TempoCase{"slowest", {{0xFF, 0xFF, 0xFF}}, 60'000'000.0 / 0xFFFFFF}));

// In a one-track file the tempo events sit among the notes of the converted track itself.
TEST(KestoTempoTest, TempoEventsAmongTheNotesOfTrackZero) {
    // The tempo at tick 960 is the last usable one, so 240 BPM must win over the 100 at the start,
    // although it comes after the last note and an unusable event follows it.
    const ZanMidiClass file(SmfBuilder()
                                .header(0, 480)
                                .track(TrackEvents()
                                           .meta(0, 0x51, kTempo100)
                                           .at(0, {0x90, 60, 100})
                                           .at(480, {0x80, 60, 0})
                                           .meta(480, 0x51, {0x07, 0xA1}) // too short
                                           .meta(960, 0x51, {0x03, 0xD0, 0x90})
                                           .meta(960, 0x51, {0, 0, 0}) // zero
                                           .end())
                                .bytes());
    // Factor 2 turns the 480 ticks into a half note and 240 BPM into 480.
    const KestoMusicResult r = KestoMusicConverter::Convert(file, 0, 0, 2.0);
    EXPECT_EQ(r.music, "2O3C");
    EXPECT_DOUBLE_EQ(r.bpm, 480);
    // Channel 5 has no events here, but the tempo is gathered whatever the channel.
    EXPECT_DOUBLE_EQ(KestoMusicConverter::Convert(file, 0, 5, 1.0).bpm, 240);
}

TEST(KestoTempoTest, TempoAfterTheCutStillCounts) {
    // The delta FF FF FF 7F carries seven bits a byte, 268435455 ticks in all. With division 1 a
    // whole note is 4 ticks, so this one note overruns the limit before the tempo event behind it,
    // 600000 microseconds, is reached.
    const ZanMidiClass file(
        SmfBuilder()
            .header(0, 1)
            .track({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0x00,
                    0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00})
            .bytes());
    // The limit of 1024 bytes stops the writing, not the reading of tempos; otherwise the BPM
    // would stay at 120.
    const KestoMusicResult r = KestoMusicConverter::Convert(file, 0, 0, 1.0, 1024);
    EXPECT_TRUE(r.cut);
    EXPECT_DOUBLE_EQ(r.bpm, 100);
}

TEST(KestoOutcomeTest, TrackWithoutChannelEvents) {
    // Track 0 holds just the tempo. A track with some channel event other than a note, like the
    // controller in "channel without events", counts as Converted with empty music instead.
    const ZanMidiClass file = TwoTracks(kTempo120, Note(0, 480));
    const KestoMusicResult r = KestoMusicConverter::Convert(file, 0, 0, 1.0);
    EXPECT_EQ(r.outcome, Outcome::NoChannelEvents);
    EXPECT_EQ(r.music, "");
}

TEST(KestoOutcomeTest, MissingTrack) {
    // Tracks count from 0, so 2 is one past the end of this file, and the empty file below lacks
    // even track 0.
    EXPECT_EQ(KestoMusicConverter::Convert(TwoTracks({}, Note(0, 480)), 2, 0, 1.0).outcome,
              Outcome::NoSuchTrack);
    EXPECT_EQ(KestoMusicConverter::Convert(ZanMidiClass(), 0, 0, 1.0).outcome,
              Outcome::NoSuchTrack);
}

TEST(KestoOutcomeTest, DivisionZeroIsUnusableTiming) {
    // Division 0 would make each threshold 0 ticks long, so lengths could not be told apart; the
    // outcome says so and the string stays empty.
    const KestoMusicResult r = Convert(TwoTracks({}, Note(0, 480), 0));
    EXPECT_EQ(r.outcome, Outcome::UnusableTiming);
    EXPECT_EQ(r.music, "");
}

TEST(KestoOutcomeTest, MappingFactorMustBePositive) {
    const ZanMidiClass file = TwoTracks({}, Note(0, 480));
    // The last two need more than a test for factor <= 0: NaN compares false with everything, and
    // infinity is positive but would divide the thresholds down to zero.
    for (const double factor : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(Convert(file, factor).outcome, Outcome::UnusableTiming) << factor;
    }
}

// 40 bytes with division 1 and one delta of 0x0FFFFFFF would ask for 67 million notes.
TEST(KestoLimitTest, HugeDurationStopsAtTheLimitAndSaysSo) {
    const Bytes file = SmfBuilder()
                           .header(0, 1)
                           .track({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0x00,
                                   0x00, 0xFF, 0x2F, 0x00})
                           .bytes();
    // Keeps the input tiny, so that the output's size comes from the delta alone: 14 bytes of file
    // header, 8 of track header and 15 of events make 37.
    EXPECT_LE(file.size(), 40u);
    constexpr std::size_t kLimit = 1 << 16;
    const KestoMusicResult r = KestoMusicConverter::Convert(ZanMidiClass(file), 0, 0, 1.0, kLimit);
    EXPECT_EQ(r.outcome, Outcome::Converted);
    EXPECT_TRUE(r.cut);
    EXPECT_LE(r.music.size(), kLimit);
    // The string may stop a few bytes early but must use up nearly the whole limit, so a result
    // cut much too soon fails as well.
    EXPECT_GE(r.music.size(), kLimit - 8);
    EXPECT_EQ(r.music.substr(0, 6), "1O3CCC");
    // Length and octave are written once, before the first C at index 3. From index 4 on the
    // repeats need neither, and the cut must leave nothing but C up to the end.
    EXPECT_EQ(r.music.find_first_not_of('C', 4), std::string::npos);
}

TEST(KestoLimitTest, LongRestStopsAtTheLimitToo) {
    // The first note lasts one tick, a quarter at division 1. The huge delta stands before the
    // second note on, so here it is the rest that overruns the limit.
    const Bytes file = SmfBuilder()
                           .header(0, 1)
                           .track({0x00, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x00, 0xFF, 0xFF, 0xFF,
                                   0x7F, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})
                           .bytes();
    const KestoMusicResult r = KestoMusicConverter::Convert(ZanMidiClass(file), 0, 0, 1.0, 4096);
    EXPECT_TRUE(r.cut);
    EXPECT_LE(r.music.size(), 4096u);
}

TEST(KestoLimitTest, DefaultLimitIsSixteenMebibytes) {
    EXPECT_EQ(KestoMusicConverter::kMusicLimitBytes, 16u << 20);
}

struct LengthCase {
    double duration;
    const char* text;
    // Ticks left over beyond a whole note, or 0 when the excess is too small to write.
    double remainder;
    bool includeZero;
};

class CalcNoteNumberTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CalcNoteNumberTest, ChoosesTheLongestValueThatFits) {
    const LengthCase& c = GetParam();
    // mIncludeZero is state of the converter, so each case starts with a fresh one.
    KestoMusicConverter converter(480, 1.0);
    std::string running;
    // No case expects -7, which lets the else branch below tell an untouched remainder from one
    // set to 0.
    double remainder = -7;
    EXPECT_EQ(converter.CalcNoteNumber(running, c.duration, remainder, true), c.text);
    EXPECT_EQ(converter.mIncludeZero, c.includeZero);
    // When nothing fits, neither output argument is written: 118 + 1 is still below the 120 ticks
    // of a sixteenth.
    if (*c.text != '\0') {
        EXPECT_EQ(running, c.text);
        EXPECT_DOUBLE_EQ(remainder, c.remainder);
        // The same length again writes no digit: nothing, or one space.
        EXPECT_EQ(converter.CalcNoteNumber(running, c.duration, remainder, true), "");
        EXPECT_EQ(converter.CalcNoteNumber(running, c.duration, remainder, false), " ");
    } else {
        EXPECT_EQ(running, "");
        EXPECT_DOUBLE_EQ(remainder, -7);
    }
}

// The rows sit on both sides of each threshold, with one tick of tolerance: 238 + 1 misses the 240
// of an eighth, 239 + 1 reaches it. Beyond a whole note the excess goes to the remainder, so 2400
// leaves 480.
INSTANTIATE_TEST_SUITE_P(
    Durations, CalcNoteNumberTest,
    ::testing::Values(LengthCase{118, "", 0, false}, LengthCase{119, "0", 0, true},
                      LengthCase{178, "0", 0, true}, LengthCase{179, "0.", 0, true},
                      LengthCase{238, "0.", 0, true}, LengthCase{239, "8", 0, false},
                      LengthCase{358, "8", 0, false}, LengthCase{359, "8.", 0, false},
                      LengthCase{478, "8.", 0, false}, LengthCase{479, "4", 0, false},
                      LengthCase{718, "4", 0, false}, LengthCase{719, "4.", 0, false},
                      LengthCase{958, "4.", 0, false}, LengthCase{959, "2", 0, false},
                      LengthCase{1438, "2", 0, false}, LengthCase{1439, "2.", 0, false},
                      LengthCase{1918, "2.", 0, false}, LengthCase{1919, "1", 0, false},
                      LengthCase{2098, "1", 0, false}, LengthCase{2099, "1", 179, false},
                      LengthCase{2400, "1", 480, false}));

TEST(CalcNoteNumberTest, SmallRemainderBeyondAWholeNoteIsDropped) {
    KestoMusicConverter converter(480, 1.0);
    std::string running;
    double remainder = 0;
    converter.CalcNoteNumber(running, 1920 + 179, remainder, true);
    EXPECT_DOUBLE_EQ(remainder, 179); // 179 + 1 is not below 180
    // No digit is returned this time, as running already holds "1", but the remainder is still
    // overwritten: 178 + 1 is below 180, so the old 179 becomes 0.
    converter.CalcNoteNumber(running, 1920 + 178, remainder, true);
    EXPECT_DOUBLE_EQ(remainder, 0);
}

TEST(CalcNoteNumberTest, ChangedLengthGetsASpaceUnlessNoSpace) {
    KestoMusicConverter converter(480, 1.0);
    std::string running = "8";
    double remainder = 0;
    // Passing false asks for the trailing space, the form in which the converter writes a rest.
    EXPECT_EQ(converter.CalcNoteNumber(running, 480, remainder, false), "4 ");
    EXPECT_EQ(converter.CalcNoteNumber(running, 960, remainder, true), "2");
}

struct NoteStringCase {
    // The octave in force before the call. Starting from -1, notes 12 to 23 need no mark.
    std::int32_t runningOctave;
    std::int32_t note;
    const char* text;
    const char* name;
    std::int32_t octaveAfter;
};

class GetNoteStringTest : public ::testing::TestWithParam<NoteStringCase> {};

TEST_P(GetNoteStringTest, OctaveMarkOnlyWhenTheOctaveChanges) {
    const NoteStringCase& c = GetParam();
    std::int32_t octave = c.runningOctave;
    std::string name = "unchanged";
    EXPECT_EQ(KestoMusicConverter::GetNoteString(octave, c.note, name), c.text);
    // The name never carries the octave mark, even when the returned text does: "O3C" comes with
    // "C".
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(octave, c.octaveAfter);
}

// The octave is note / 12 - 2 and the name follows from note % 12, also above 127: 255 gives
// octave 21 - 2 = 19 and remainder 3, D#.
INSTANTIATE_TEST_SUITE_P(
    Notes, GetNoteStringTest,
    ::testing::Values(NoteStringCase{-1, 60, "O3C", "C", 3}, NoteStringCase{3, 61, "C#", "C#", 3},
                      NoteStringCase{3, 72, "O4C", "C", 4}, NoteStringCase{-1, 0, "O-2C", "C", -2},
                      NoteStringCase{-1, 23, "B", "B", -1}, NoteStringCase{3, 70, "A#", "A#", 3},
                      NoteStringCase{0, 127, "O8G", "G", 8},
                      NoteStringCase{0, 255, "O19D#", "D#", 19}));

} // namespace
} // namespace korrin
