/*
 * Checks how music text becomes parallel pitch, velocity and duration arrays, in the compact form
 * (ParseLine) and the form of tokens split by spaces (ParseLineX). The parse helpers use a new box
 * and strip the placeholder entry; Streamed collects the same entries through a sink. The example
 * tables run through both routes, so stored and streamed results must agree. The remaining tests
 * cover octave state, odd bytes, saturation and large input.
 */
#include "music/MusicBox.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace korrin {
namespace {

using Ints = std::vector<std::int32_t>;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Parsed {
    Ints pitch;
    Ints velocity;
    Ints duration;
};

// Entries 1..n; entry 0 must stay the zero placeholder.
Parsed EntriesOf(const MusicBox& box) {
    EXPECT_EQ(box.Pitch().size(), box.Velocity().size());
    EXPECT_EQ(box.Pitch().size(), box.Duration().size());
    EXPECT_EQ(box.Pitch().at(0), 0);
    EXPECT_EQ(box.Velocity().at(0), 0);
    EXPECT_EQ(box.Duration().at(0), 0);
    return {Ints(box.Pitch().begin() + 1, box.Pitch().end()),
            Ints(box.Velocity().begin() + 1, box.Velocity().end()),
            Ints(box.Duration().begin() + 1, box.Duration().end())};
}

// A new box starts at octave 4 and length 500, so a bare C is 4 * 12 = 48; in the token form below
// a bare c is 60.
Parsed Parse(std::string_view text) {
    MusicBox box;
    box.ParseLine(text);
    return EntriesOf(box);
}

Parsed ParseTokens(std::string_view text) {
    MusicBox box;
    box.ParseLineX(text);
    return EntriesOf(box);
}

struct Example {
    std::string text;
    Ints pitch;
    Ints velocity;
    Ints duration;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Example's namespace;
// failures then show the text.
void PrintTo(const Example& e, std::ostream* os) {
    *os << '"' << e.text << '"';
}

class ParseLineExamples : public testing::TestWithParam<Example> {};

void ExpectEntries(const Parsed& parsed, const Example& e) {
    EXPECT_EQ(parsed.pitch, e.pitch);
    EXPECT_EQ(parsed.velocity, e.velocity);
    EXPECT_EQ(parsed.duration, e.duration);
}

TEST_P(ParseLineExamples, FillsTheNoteArrays) {
    const Example& e = GetParam();
    ExpectEntries(Parse(e.text), e);
}

using Scan = void (MusicBox::*)(std::string_view, const MusicBox::EntrySink&);

Parsed Streamed(Scan scan, std::string_view text) {
    Parsed streamed;
    MusicBox box;
    (box.*scan)(text, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        streamed.pitch.push_back(pitch);
        streamed.velocity.push_back(velocity);
        streamed.duration.push_back(duration);
    });
    // A scan hands its entries to the sink and stores none in the box.
    EXPECT_EQ(box.EntryCount(), 0u);
    return streamed;
}

// The streaming scan must hand over exactly the entries ParseLine keeps, in order.
TEST_P(ParseLineExamples, ScanLineStreamsTheSameEntries) {
    const Example& e = GetParam();
    ExpectEntries(Streamed(&MusicBox::ScanLine, e.text), e);
}

// The digits 1, 2, 3, 4, 6 and 8 give the length 1500 / n, with fractions dropped at each step: 8
// gives 187, and its dot 280, not 281. A ] multiplies the length by 1.5 and a [ divides by it, so
// 500 goes to 750 and after [[ to 333. O with digit n means octave n + 1, capped at 7: O4C is 5 *
// 12 = 60 and O9C is 84.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ParseLineExamples,
    testing::Values(Example{"CDE", {48, 50, 52}, {100, 100, 100}, {500, 500, 500}},
                    Example{
                        "O4 4CDEF", {60, 62, 64, 65}, {100, 100, 100, 100}, {375, 375, 375, 375}},
                    Example{"8.C#D$E", {49, 49, 52}, {100, 100, 100}, {280, 280, 280}},
                    Example{"C-D+E", {47, 51, 52}, {100, 100, 100}, {500, 500, 500}},
                    Example{"O4C>C<<C", {60, 72, 48}, {100, 100, 100}, {500, 500, 500}},
                    Example{"3C]C[[C", {48, 48, 48}, {100, 100, 100}, {500, 750, 333}},
                    Example{"4C,8CP", {48, 0, 48, 0}, {100, 0, 100, 0}, {375, 375, 187, 187}},
                    Example{"O9C O0C MC", {84, 12, 48}, {100, 100, 100}, {500, 500, 500}},
                    Example{"(rest)", {0}, {0}, {500}},
                    Example{"8O4F#G4A8GF#4E8F#E4D2E",
                            {66, 67, 69, 67, 66, 64, 66, 64, 62, 64},
                            Ints(10, 100),
                            {187, 187, 375, 187, 187, 375, 187, 187, 375, 750}}));

// The digits 0, 5, 7 and 9 do not follow 1500 / n: 9 gives 156, not 166. A long run of [ brings
// the length to 0, where ] cannot lift it, until a digit sets it afresh. L lowers the octave
// without a clamp, so LLLLLC is -12, while M climbs three octaves at a time and stops at 7.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ParseLineExamples,
    testing::Values(
        Example{"", {}, {}, {}}, Example{"  \r\n \n\r  ", {}, {}, {}},
        Example{"O12C", {24}, {100}, {750}},                      // one digit per command
        Example{"hHlL>C", {60}, {100}, {500}},                    // octave marks, not notes
        Example{"LLLLC", {0}, {100}, {500}},                      // stored unchanged
        Example{"LLLLLC", {-12}, {100}, {500}},                   //
        Example{"E#C-", {53, 47}, {100, 100}, {500, 500}},        //
        Example{"(REST)", {52}, {100}, {500}},                    // only lower case is a rest
        Example{"( re\r\nst)", {0}, {0}, {500}},                  // blanks go first
        Example{"((rest)C", {0, 48}, {0, 100}, {500, 500}},       //
        Example{"(rest)(rest)", {0, 0}, {0, 0}, {500, 500}},      //
        Example{"cde", {48, 50, 52}, Ints(3, 100), Ints(3, 500)}, // case-insensitive
        Example{"2.C0D9E7F5G", {48, 50, 52, 53, 55}, Ints(5, 100), {1125, 93, 156, 203, 296}},
        Example{"1C2C6C", {48, 48, 48}, Ints(3, 100), {1500, 750, 250}},
        Example{"3[[[[[[[[[[[[[[[[[[C]]]C4C", {48, 48, 48}, Ints(3, 100), {0, 0, 375}},
        Example{"C.+-D", {48, 50}, Ints(2, 100), {500, 500}}, // lone marks are skipped
        Example{"MMMMC", {84}, {100}, {500}},                 // "M" clamps at octave 7
        Example{"O", {}, {}, {}}, Example{"OC", {}, {}, {}}   // "O" eats the next byte
        ));

TEST(ParseLine, OctaveLeftByTheText) {
    MusicBox box;
    box.ParseLine("OC");
    EXPECT_EQ(box.curOctave, 1);
    box.ParseLine("O");
    EXPECT_EQ(box.curOctave, 1);
    box.ParseLine("O12C");
    EXPECT_EQ(box.curOctave, 2);
    // Parsing starts from octave 4 again, not from the 2 left above: 4 + 10 = 14.
    box.ParseLine(">>>>>>>>>>C");
    EXPECT_EQ(box.curOctave, 14);
    EXPECT_EQ(EntriesOf(box).pitch, Ints{168}); // moved freely past 127
}

TEST(ParseLine, ReplacesEarlierContents) {
    MusicBox box;
    box.ParseLine("CDEFG");
    box.ParseLine("A");
    EXPECT_EQ(EntriesOf(box).pitch, Ints{57});
    box.ClearAll();
    EXPECT_EQ(box.EntryCount(), 0u);
}

TEST(ParseLine, AnyBytesAreAccepted) {
    using namespace std::string_literals;
    // NUL does not end the text; bytes 0x80-0xFF and control bytes are skipped.
    EXPECT_EQ(Parse("C\0D"s).pitch, (Ints{48, 50}));
    // The literal is split before D, because a hex escape takes in every hex digit that follows
    // and \x7FD would be one escape.
    EXPECT_EQ(Parse("C\xE3\x81\x82\xFF\x80\x01\x7F"
                    "D")
                  .pitch,
              (Ints{48, 50}));
    std::string allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    EXPECT_NO_THROW(Parse(allBytes));
}

// Hostile but short input must saturate instead of overflowing a 32-bit integer.
TEST(ParseLine, LengthsSaturate) {
    // 500 * 1.5^38 is about 2.46 billion, past the 32-bit limit, while 37 steps would stay below
    // it; from 1500, 35 steps are enough. Saturation does not stick: one [ brings the length down
    // to two thirds of the limit.
    EXPECT_EQ(Parse("C" + std::string(38, ']') + "C").duration, (Ints{500, kMax}));
    EXPECT_EQ(Parse("1" + std::string(35, ']') + "C").duration, (Ints{kMax}));
    EXPECT_EQ(Parse("1" + std::string(60, ']') + "[C").duration, (Ints{kMax / 3 * 2}));
}

TEST(ParseLine, PitchesSaturateFarAboveAndBelow) {
    // 180 million octaves times 12 is 2.16 billion, beyond the limit in either direction, though
    // the octave count itself fits.
    EXPECT_EQ(Parse(std::string(180'000'000, '>') + "C").pitch, (Ints{kMax}));
    EXPECT_EQ(Parse(std::string(180'000'000, '<') + "C").pitch,
              (Ints{std::numeric_limits<std::int32_t>::min()}));
}

TEST(ParseLine, OctaveAfterHugeMovesStillClampsToSeven) {
    EXPECT_EQ(Parse(std::string(1'000'000, '<') + "O4C").pitch, (Ints{60}));
    EXPECT_EQ(Parse(std::string(1'000'000, '<') + "MC").pitch, (Ints{12}));
}

TEST(ParseLine, TenMegabytesOfMusic) {
    const std::string line = "8O4F#G4A8GF#4E8F#E4D2E1,(rest)\r\n"; // 12 entries
    std::string text;
    std::size_t lines = 0;
    for (; text.size() < 10'000'000; ++lines) {
        text += line;
    }
    const Parsed parsed = Parse(text);
    ASSERT_EQ(parsed.pitch.size(), lines * 12);
    // Index 10 is the comma and 11 the (rest) of the first line; both take their length from the 1
    // before the comma.
    EXPECT_EQ(parsed.pitch[10], 0);
    EXPECT_EQ(parsed.duration[11], 1500);
}

TEST(ChangeOctave, MovesThenClamps) {
    MusicBox box;
    box.curOctave = 5;
    box.ChangeOctave(10);
    EXPECT_EQ(box.curOctave, 7);
    box.ChangeOctave(-100);
    EXPECT_EQ(box.curOctave, 1);
    // A move by 0 still clamps. RaiseOctave below does not clamp to 7 but stops at the integer
    // limit.
    box.curOctave = -50;
    box.ChangeOctave(0);
    EXPECT_EQ(box.curOctave, 1);
    box.curOctave = kMax;
    box.RaiseOctave();
    EXPECT_EQ(box.curOctave, kMax);
}

TEST(AddName, SemitonesAndAccidentals) {
    MusicBox box;
    box.curOctave = 4;
    // With octave 4 the base is 48. In G#- the minus wins, 55 - 1 = 54, and a name that is no note
    // counts as C. AddNameX puts A and B below C, so A is 45 and b- is 46, and it gives 44 for the
    // unknown name.
    for (const char* name : {"C", "d", "E#", "F-", "G#-", "a", "B", "x", ""}) {
        box.AddName(name, 100, 1);
    }
    box.AddNameX("A", 100, 1);
    box.AddNameX("b-", 100, 1);
    box.AddNameX("G#", 100, 1);
    box.AddNameX("?", 100, 1);
    EXPECT_EQ(EntriesOf(box).pitch, (Ints{48, 50, 53, 52, 54, 57, 59, 48, 48, 45, 46, 56, 44}));
}

class ParseLineXExamples : public testing::TestWithParam<Example> {};

TEST_P(ParseLineXExamples, FillsTheNoteArrays) {
    const Example& e = GetParam();
    ExpectEntries(ParseTokens(e.text), e);
}

TEST_P(ParseLineXExamples, ScanLineXStreamsTheSameEntries) {
    const Example& e = GetParam();
    ExpectEntries(Streamed(&MusicBox::ScanLineX, e.text), e);
}

// A whole note is 240000 / tempo, so at 120 l8 gives 250 and P8. gives 375. A tempo without a
// number reads as 0; the whole note then saturates at kMax and a quarter is kMax / 4. A length of
// 0 gives kMax itself, and the unknown token x adds a C.
INSTANTIATE_TEST_SUITE_P(
    TokenForm, ParseLineXExamples,
    testing::Values(Example{"t120 l8 c d e o+ c p4 i50 e-",
                            {60, 62, 64, 72, 0, 75},
                            {100, 100, 100, 100, 0, 50},
                            {250, 250, 250, 250, 500, 250}},
                    Example{"c  d", {60, 60, 62}, Ints(3, 100), Ints(3, 500)}, // empty token adds C
                    Example{"C# O- b L4. P8.", {61, 59, 0}, {100, 100, 0}, {500, 500, 375}},
                    Example{"t60 c x", {60, 60}, {100, 100}, {1000, 1000}}, Example{"", {}, {}, {}},
                    Example{"tempo c", {60}, {100}, {kMax / 4}},
                    Example{"l0 c p0", {60, 0}, {100, 0}, {kMax, kMax}},
                    Example{"i1e20 c", {60}, {kMax}, {500}},
                    Example{"t0.0000001 c", {60}, {100}, {kMax / 4}}));

} // namespace
} // namespace korrin
