// The chord rule of the faithful conversion: which notes form one chord, which of them is the
// melody, and where that note starts and ends.
#include "smf/VoiceReduction.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace korrin {

// Leaves out the fourth value that N sets to true, so the cases pin only ticks and pitch.
// Comparing the vectors finds this operator through the namespace of its arguments, a lookup that
// would not reach into the unnamed namespace below.
bool operator==(const SourceNote& a, const SourceNote& b) {
    return a.onTick == b.onTick && a.endTick == b.endTick && a.pitch == b.pitch;
}

// GoogleTest picks this up by the argument's type when a comparison fails. The int conversion
// makes the pitch print as a number, where a std::uint8_t would go out as a character.
void PrintTo(const SourceNote& n, std::ostream* os) {
    *os << "{" << n.onTick << ", " << n.endTick << ", " << int{n.pitch} << "}";
}

namespace {

SourceNote N(std::uint32_t on, std::uint32_t end, std::uint8_t pitch) {
    return {on, end, pitch, true};
}

struct ChordCase {
    const char* what;
    double division;
    std::vector<SourceNote> notes; // in onset order, as the channel's notes come
    // What must be left of notes, with each onset already moved to the start of its chord.
    std::vector<SourceNote> voice;
};

void PrintTo(const ChordCase& c, std::ostream* os) {
    *os << c.what;
}

class ChordRuleTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordRuleTest, KeepsTheTopNoteAtTheChordsFirstOnset) {
    const ChordCase& c = GetParam();
    // TopVoice reduces the vector in place, so it gets a copy and the case keeps its input for the
    // count below.
    std::vector<SourceNote> notes = c.notes;
    VoiceReduction::Counts counts;
    // A quarter note of 375 ms: every chord kept here is far enough apart to be written.
    VoiceReduction::TopVoice(notes, c.division, 375.0 / c.division, counts);
    EXPECT_EQ(notes, c.voice);
    // For the strum, seven notes go in and two stay, so five must be counted as dropped.
    EXPECT_EQ(counts.droppedByOneVoice, c.notes.size() - c.voice.size());
    EXPECT_EQ(counts.merged, 0u);
}

// At division 480 a sixteenth is 120 ticks and three quarters of a 32nd is 45. A gap of 45 still
// joins and one of 46 (45 to 91) splits. An onset 120 after the chord's first still belongs, while
// 160 starts a new chord although it is only 40 after the note before. At division 96 the gap
// limit is 9 ticks, so 32nds 12 apart stay separate.
INSTANTIATE_TEST_SUITE_P(
    Chords, ChordRuleTest,
    ::testing::Values(ChordCase{"strum of six notes 3 ticks apart, the top struck last",
                                96,
                                {N(0, 96, 40), N(3, 96, 45), N(6, 96, 52), N(9, 96, 55),
                                 N(12, 96, 59), N(15, 90, 64), N(96, 192, 62)},
                                {N(0, 90, 64), N(96, 192, 62)}},
                      ChordCase{"chord humanized over 20 ms at 120 BPM, the top in the middle",
                                480,
                                {N(0, 470, 48), N(11, 480, 72), N(19, 475, 55), N(480, 960, 71)},
                                {N(0, 480, 72), N(480, 960, 71)}},
                      ChordCase{"rolled chord, 32nd-note triplets apart, the top first",
                                480,
                                {N(0, 960, 79), N(40, 960, 67), N(80, 960, 64), N(120, 960, 60)},
                                {N(0, 960, 79)}},
                      ChordCase{"a run of 32nd notes keeps every note",
                                96,
                                {N(0, 12, 60), N(12, 24, 62), N(24, 36, 64), N(36, 48, 65)},
                                {N(0, 12, 60), N(12, 24, 62), N(24, 36, 64), N(36, 48, 65)}},
                      ChordCase{"of equal highest notes the longest, ending at its own end",
                                480,
                                {N(0, 120, 72), N(10, 900, 72), N(20, 480, 72), N(30, 2000, 60)},
                                {N(0, 900, 72)}},
                      ChordCase{"equal highest and equal long: the first",
                                480,
                                {N(0, 480, 72), N(10, 490, 72)},
                                {N(0, 480, 72)}},
                      ChordCase{"a strum longer than a sixteenth starts a new chord there",
                                480,
                                {N(0, 900, 50), N(40, 900, 62), N(80, 900, 57), N(120, 900, 55),
                                 N(160, 900, 53), N(200, 900, 60)},
                                {N(0, 900, 62), N(160, 900, 60)}},
                      ChordCase{"a gap just over three quarters of a 32nd splits the chord",
                                480,
                                {N(0, 480, 60), N(45, 480, 64), N(91, 480, 67)},
                                {N(0, 480, 64), N(91, 480, 67)}}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here and needs distinct names,
        // so two descriptions must still differ once their punctuation is replaced.
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

} // namespace
} // namespace korrin
