/*
 * Parses short melody strings with MusicBox and checks which bytes of the input each parsed entry
 * came from. Each table row pairs a text with its expected ranges, and the parameterized test
 * collects the actual ones entry by entry. A separate test covers when no ranges are kept.
 */
#include "music/MusicBox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

struct SourceCase {
    std::string text;
    // Half-open byte offsets into text, so "C# D$" gives [0,2) and [3,5), with the blank in
    // neither.
    std::vector<SourceRange> ranges; // entries 1..n
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SourceRanges : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceRanges, PointIntoTheUsersText) {
    MusicBox box;
    // Set before parsing, because the ranges are recorded while ParseLine runs.
    box.setKeepSources(true);
    box.ParseLine(GetParam().text);
    std::vector<SourceRange> actual;
    for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
        actual.push_back(box.SourceRangeOf(i));
    }
    EXPECT_EQ(actual, GetParam().ranges);
    // Entry 0 precedes the first parsed entry, so it has no source text.
    EXPECT_TRUE(box.SourceRangeOf(0).empty());
}

std::ostream& operator<<(std::ostream& os, const SourceRange& r) {
    return os << '[' << r.begin << ',' << r.end << ')';
}

// Octave marks and lengths yield no entry: in "O4C>C<<8.C+" the last range starts at the C, byte
// 9, and takes in its accidental.
INSTANTIATE_TEST_SUITE_P(
    Table, SourceRanges,
    testing::Values(SourceCase{"CDE", {{0, 1}, {1, 2}, {2, 3}}},
                    SourceCase{"C# D$", {{0, 2}, {3, 5}}},
                    SourceCase{"C\r\n#D", {{0, 4}, {4, 5}}}, // accidental after a line end
                    SourceCase{"4C,(rest)", {{1, 2}, {2, 3}, {3, 9}}},
                    SourceCase{"( re\r\nst)C", {{0, 9}, {9, 10}}}, // rest spelled across blanks
                    SourceCase{"C (rest) D", {{0, 1}, {2, 8}, {9, 10}}},
                    SourceCase{"((rest)P", {{1, 7}, {7, 8}}},
                    SourceCase{"O4C>C<<8.C+", {{2, 3}, {4, 5}, {9, 11}}},
                    SourceCase{"\xE3\x81\x82"
                               "C",
                               {{3, 4}}}, // bytes, not characters
                    SourceCase{"OC", {}}, SourceCase{"", {}}));

TEST(SourceRanges, NotKeptByDefault) {
    MusicBox box;
    box.ParseLine("CDE");
    EXPECT_TRUE(box.SourceRangeOf(1).empty());
    box.setKeepSources(true);
    box.ParseLine("CDE");
    box.ParseLineX("c d"); // the token form keeps none
    // Entry 1 had a range after the previous ParseLine, so this also shows that old ranges do not
    // linger.
    EXPECT_TRUE(box.SourceRangeOf(1).empty());
}

} // namespace
} // namespace korrin
