#include "music/Transposer.h"

#include "music/MusicBox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

struct Entry {
    std::int32_t pitch;
    std::int32_t velocity;
    std::int32_t duration;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Parsed(const std::string& text) {
    MusicBox box;
    box.ParseLine(text);
    std::vector<Entry> entries;
    for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
        entries.push_back({box.Pitch()[i], box.Velocity()[i], box.Duration()[i]});
    }
    return entries;
}

std::vector<Entry> MovedBy(std::vector<Entry> entries, std::int32_t semitones) {
    for (Entry& entry : entries) {
        entry.pitch += entry.velocity != 0 ? semitones : 0;
    }
    return entries;
}

// Texts in which every note stays within 0..127 for the shifts below.
const std::vector<std::string> kTexts = {
    "CDEFGAB",
    "8O4F#G4A8GF#4E8F#E4D2E",
    "O4C>C<<C",
    "O3CB>C<B O5C",
    "O4 4CDEF,8CP(rest)G",
    "e-e f g-g a-a b->c",
    "C+DF+GA+",
    "3C]C[[C 8.C",
    "O2C\r\nD\nE\rF\r\n\r\nG",
    "ドレミ C D ファ E F // コメント",
    "hC lD MC O12C",
    "O0C O6B O1A",
};

class RoundTrip : public testing::TestWithParam<std::tuple<std::string, std::int32_t>> {};

TEST_P(RoundTrip, MovesEveryPitchByTheShiftAndBackToTheSameBytes) {
    const auto& [text, semitones] = GetParam();
    const Transposer::Result there = Transposer::Transpose(text, semitones);
    ASSERT_TRUE(there.ok);
    EXPECT_TRUE(there.kept.empty());
    EXPECT_EQ(Parsed(there.text), MovedBy(Parsed(text), semitones)) << there.text;
    const Transposer::Result back = Transposer::Transpose(there.text, -semitones);
    EXPECT_EQ(back.text, text) << "via " << there.text;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTrip,
                         testing::Combine(testing::ValuesIn(kTexts),
                                          testing::Values(1, -1, 2, 12, -12, 7, 25)));

struct Case {
    std::string text;
    std::size_t begin;
    std::size_t end;
    std::int32_t semitones;
    std::string expected;
    std::size_t expectedEnd;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.text << "\" [" << c.begin << ',' << c.end << ") " << c.semitones;
}

class Rewrites : public testing::TestWithParam<Case> {};

TEST_P(Rewrites, OnlyTheNotesAndTheOctaveMarksTheyNeed) {
    const Case& c = GetParam();
    const Transposer::Result result = Transposer::Transpose(c.text, c.begin, c.end, c.semitones);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.end, c.expectedEnd);
    EXPECT_TRUE(result.ok);
    // The notes starting in the range move; the others, before and after, sound as before.
    MusicBox box;
    box.setKeepSources(true);
    box.ParseLine(c.text);
    const MusicBox::EntrySpan moved = box.EntriesStartingIn(c.begin, c.end);
    std::vector<Entry> expected = Parsed(c.text);
    for (std::size_t i = moved.first; i <= moved.last; ++i) {
        expected[i - 1].pitch += expected[i - 1].velocity != 0 ? c.semitones : 0;
    }
    EXPECT_EQ(Parsed(result.text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rewrites,
    testing::Values(
        // Sharps for a text without accidentals, flats where the text has more of them, and a
        // note's own accidental kept in its own form.
        Case{"CDE", 0, 3, 1, "C#D#F", 5}, Case{"E-F", 0, 3, 1, "EG-", 3},
        Case{"C$D", 0, 3, 2, "D$E", 3}, Case{"cde", 0, 3, 1, "c#d#f", 5},
        Case{"C+DC#", 0, 5, 1, "DD#D", 4}, Case{"C+D#D#", 0, 6, 2, "D+FF", 4},
        // Crossing into the next octave rewrites an "O" of the range, else adds a mark.
        Case{"O4B", 0, 3, 1, "O5C", 3}, Case{"O4AB", 0, 4, 1, "O4A#>C", 6},
        Case{"CDE", 0, 3, 12, ">CDE", 4}, Case{">CDE", 0, 4, -12, "CDE", 3},
        Case{"O6C", 0, 3, 12, "O6>C", 4},
        // A selection puts the octave back after itself when a later note would hear it.
        Case{"O4CDE F", 2, 5, 12, "O4>CDE< F", 7}, Case{"O4CDE O4F", 2, 5, 12, "O4>CDE O4F", 6},
        Case{"O4>CDE< F", 2, 7, -12, "O4CDE F", 5}, Case{"O4CDE", 2, 4, 12, "O4>CD<E", 6},
        // Bytes between a letter and its accidental, and line ends, stay.
        Case{"C\n#D", 0, 4, 1, "D\nD#", 4}, Case{"C\r\nD", 0, 4, 2, "D\r\nE", 4},
        // A selection ending inside "O4" or "C#" takes the whole command.
        Case{"CO4D", 0, 2, 12, ">CO4D", 4}, Case{"C#D", 0, 1, 1, "DD", 1},
        // Stray accidentals and dots stay stray: a note losing its accidental, or a mark
        // between, must not join them to a letter or a digit.
        Case{"C##", 0, 3, 1, "D><#", 4}, Case{"O4C>#B", 0, 6, -12, "O3C>#B", 6},
        Case{"O4C>#D", 3, 6, -12, "O4C>#<D", 7}, Case{"4>.B", 0, 4, -12, "4>.<B", 5},
        // A lower-case "e", or dropping a mark, would complete "(rest)": neither is done.
        Case{"(rfst)", 0, 6, -1, "(rEst)", 6}, Case{"(re>st)C", 3, 8, -12, "(re>st)<C", 9}));

TEST(TransposerKept, NotesThatWouldLeaveTheMidiRangeStayAndAreReported) {
    // O6 is the top octave: A there is 93 and B 95. "LLLLC" sounds at 0.
    const Transposer::Result up = Transposer::Transpose("O6A B", 33);
    EXPECT_EQ(up.text, "O6>>>F# <<<B");
    EXPECT_EQ(up.kept, (std::vector<Transposer::KeptNote>{{4, 95}}));
    EXPECT_EQ(Parsed(up.text).back().pitch, 95);

    const Transposer::Result down = Transposer::Transpose("LLLLC D", -1);
    EXPECT_EQ(down.kept, (std::vector<Transposer::KeptNote>{{4, 0}}));
    EXPECT_EQ(down.text, "LLLLC C#");

    const Transposer::Result far = Transposer::Transpose("CDE", Transposer::kMaxSemitones + 1);
    EXPECT_EQ(far.text, "CDE");
    EXPECT_EQ(far.kept.size(), 3u);
}

TEST(TransposerKept, OctaveIsPutBackBeforeAKeptNote) {
    // The A moves up three octaves; the kept B right after it must still sound as 95.
    const Transposer::Result result = Transposer::Transpose("O6AB", 33);
    EXPECT_EQ(result.text, "O6>>>F#<<<B");
    EXPECT_EQ(Parsed(result.text), (std::vector<Entry>{{126, 100, 500}, {95, 100, 500}}));
}

TEST(TransposerEdges, EmptyRangesAndZeroShiftChangeNothing) {
    for (const auto& [text, begin, end, semitones] :
         std::vector<std::tuple<std::string, std::size_t, std::size_t, std::int32_t>>{
             {"", 0, 0, 1}, {"CDE", 1, 1, 5}, {"C-E#", 0, 4, 0}, {"CDE", 7, 9, 1}}) {
        const Transposer::Result result = Transposer::Transpose(text, begin, end, semitones);
        EXPECT_EQ(result.text, text);
        EXPECT_TRUE(result.kept.empty());
    }
}

} // namespace
} // namespace korrin
