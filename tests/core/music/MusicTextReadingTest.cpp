#include "music/MusicBox.h"
#include "music/MusicTextReport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace korrin {

std::ostream& operator<<(std::ostream& os, const TextDiagnostic& d) {
    return os << '{' << static_cast<int>(d.kind) << " [" << d.range.begin << ',' << d.range.end
              << ") " << d.value << '}';
}

namespace {

using D = DiagnosticKind;

std::vector<TextDiagnostic> DiagnosticsOf(const std::string& text) {
    MusicBox box;
    MusicTextReport report;
    box.ParseLine(text, report);
    return report.Diagnostics();
}

// One letter per byte: the kind the parser read it as.
std::string KindsOf(const std::string& text) {
    MusicBox box;
    MusicTextReport report(true, text.size());
    box.ParseLine(text, report);
    std::string letters;
    for (const TextKind kind : report.Kinds()) {
        letters += "_naldborx"[static_cast<int>(kind)];
    }
    return letters;
}

struct DiagnosticCase {
    std::string text;
    std::vector<TextDiagnostic> expected;
};

void PrintTo(const DiagnosticCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Diagnostics : public testing::TestWithParam<DiagnosticCase> {};

TEST_P(Diagnostics, NameTheBytes) {
    EXPECT_EQ(DiagnosticsOf(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Diagnostics,
    testing::Values(
        DiagnosticCase{"CDE", {}}, DiagnosticCase{"", {}},
        DiagnosticCase{"O4 4CDEF (rest) 8.C#D$E ]C[C", {}},
        // Skipped bytes: a run is one diagnostic, a blank ends it, a character is all its bytes.
        DiagnosticCase{"CxyzD", {{D::SkippedText, {1, 4}, 0}}},
        DiagnosticCase{"x y", {{D::SkippedText, {0, 1}, 0}, {D::SkippedText, {2, 3}, 0}}},
        DiagnosticCase{"C\xE3\x81\x82+", {{D::SkippedText, {1, 5}, 0}}},
        DiagnosticCase{"C++", {{D::SkippedText, {2, 3}, 0}}},
        // "(rest)" in capitals: one diagnostic over the word, its E still a note.
        DiagnosticCase{"C(REST)", {{D::RestCase, {1, 7}, 0}}},
        DiagnosticCase{"(Re\nst)", {{D::RestCase, {0, 7}, 0}}},
        DiagnosticCase{"(RES", {{D::SkippedText, {0, 2}, 0}, {D::SkippedText, {3, 4}, 0}}},
        // "O" and its digit.
        DiagnosticCase{"OCD",
                       {{D::OctaveWithoutDigit, {0, 2}, 0}, {D::PitchOffKeyboard, {2, 3}, 14}}},
        DiagnosticCase{"CO", {{D::OctaveWithoutDigit, {1, 2}, 0}}},
        DiagnosticCase{"o 12C", {{D::OctaveTwoDigits, {0, 4}, 0}}}, DiagnosticCase{"O4C", {}},
        DiagnosticCase{"O4 4C", {}}, // a blank tells the length from the octave
        DiagnosticCase{"O4\n4C", {}},
        // Pitches: outside 0-127, off the piano's 88 keys.
        DiagnosticCase{"LLLLC", {{D::PitchOffKeyboard, {4, 5}, 0}}},
        DiagnosticCase{"LLLLC-", {{D::PitchOutsideMidi, {4, 6}, -1}}},
        DiagnosticCase{"O0C", {{D::PitchOffKeyboard, {2, 3}, 12}}},
        DiagnosticCase{"O6>>C>C#>>>C",
                       {{D::PitchOffKeyboard, {6, 8}, 121}, {D::PitchOutsideMidi, {11, 12}, 156}}},
        // Lengths driven to 0 ms, and changes nothing uses.
        DiagnosticCase{"0[[[[[[[[[[[C",
                       {{D::LengthZero, {11, 12}, 0}}}, // 93 ms down to 0 at the 11th "["
        DiagnosticCase{"0[[[[[[[[[[[]C",
                       {{D::LengthZero, {11, 12}, 0}, {D::LengthZero, {12, 13}, 0}}},
        DiagnosticCase{"C]", {{D::UnusedBracket, {1, 2}, 0}}},
        DiagnosticCase{"][x4C",
                       {{D::UnusedBracket, {0, 1}, 0},
                        {D::UnusedBracket, {1, 2}, 0},
                        {D::SkippedText, {2, 3}, 0}}},
        DiagnosticCase{"]P", {}},
        // A dot that follows no length digit.
        DiagnosticCase{"C.", {{D::LoneDot, {1, 2}, 0}}},
        DiagnosticCase{"4..C", {{D::LoneDot, {2, 3}, 0}}},
        DiagnosticCase{"4 .C", {}})); // blanks go before the reading

TEST(Diagnostics, PitchesAtTheKeyboardsEdges) {
    EXPECT_TRUE(DiagnosticsOf("O6>>C").empty()); // 108, C8
    EXPECT_TRUE(DiagnosticsOf("O0A").empty());   // 21, A0
    EXPECT_EQ(DiagnosticsOf("O0G#"),
              (std::vector<TextDiagnostic>{{D::PitchOffKeyboard, {2, 4}, 20}}));
}

struct KindCase {
    std::string text;
    std::string kinds;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Kinds : public testing::TestWithParam<KindCase> {};

TEST_P(Kinds, FollowTheReading) {
    EXPECT_EQ(KindsOf(GetParam().text), GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         testing::Values(KindCase{"C#D$E-F+", "nananana"}, KindCase{"4.8C", "ldln"},
                                         KindCase{"]C[", "bnb"}, KindCase{"O4<>HLMc", "ooooooon"},
                                         KindCase{"OC", "oo"}, // the C goes with the O
                                         KindCase{"P,(rest)", "rrrrrrrr"},
                                         KindCase{"(REST)", "xxnxxx"},
                                         KindCase{"C x\r\n.", "n_x__x"}, KindCase{"C\n#", "n_a"},
                                         KindCase{"\xE3\x81\x82", "xxx"}));

// Whatever the text, the colours and the notes agree: an entry's first byte is read as a note
// or a rest, and the rest of its bytes as its accidental or not read; reading changes no entry.
TEST(Kinds, AgreeWithTheEntries) {
    std::mt19937 random(7);
    const std::string alphabet = "ABCDEFGPOHLM<>[].,+-#$0123456789 \n(rest)(REST)xyz\xE3\x81\x82";
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        MusicBox plain;
        plain.ParseLine(text);
        MusicBox read;
        read.setKeepSources(true);
        MusicTextReport report(true, text.size());
        read.ParseLine(text, report);
        ASSERT_EQ(read.Pitch(), plain.Pitch()) << text;
        ASSERT_EQ(read.Duration(), plain.Duration()) << text;
        for (std::size_t entry = 1; entry <= read.EntryCount(); ++entry) {
            const SourceRange range = read.SourceRangeOf(entry);
            const bool rest = read.Velocity()[entry] == 0;
            ASSERT_FALSE(range.empty()) << text;
            EXPECT_EQ(report.Kinds()[range.begin], rest ? TextKind::Rest : TextKind::Note)
                << text << " entry " << entry;
            for (std::size_t b = range.begin + 1; b < range.end; ++b) {
                const TextKind kind = report.Kinds()[b];
                EXPECT_TRUE(kind == (rest ? TextKind::Rest : TextKind::Accidental) ||
                            kind == TextKind::Plain)
                    << text << " byte " << b;
            }
        }
    }
}

} // namespace
} // namespace korrin
