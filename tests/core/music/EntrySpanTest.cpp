// Which entries a playback from a caret, or of a selection, takes: byte offsets of the text
// against the entries' source ranges; and how entries are handed from box to box.
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

constexpr std::size_t kNoSelection = static_cast<std::size_t>(-1);

struct SpanCase {
    const char* name;
    std::string text;
    std::size_t begin; // the caret, or the selection's start
    std::size_t end;   // the selection's end; kNoSelection for a caret
    std::size_t first;
    std::size_t last;
};

class EntrySpans : public testing::TestWithParam<SpanCase> {};

TEST_P(EntrySpans, StartAtOrAfterTheCaretOrInsideTheSelection) {
    const SpanCase& c = GetParam();
    MusicBox box;
    box.setKeepSources(true);
    box.ParseLine(c.text);
    const MusicBox::EntrySpan span =
        c.end == kNoSelection ? box.EntriesFrom(c.begin) : box.EntriesStartingIn(c.begin, c.end);
    if (c.last < c.first) {
        EXPECT_TRUE(span.empty()) << span.first << ".." << span.last;
        return;
    }
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.last, c.last);
}

INSTANTIATE_TEST_SUITE_P(Table, EntrySpans,
                         testing::Values(
                             // "8O4F#G4A": entries F#, G, A at bytes [3,5), [5,6), [7,8)
                             SpanCase{"CaretAtStart", "8O4F#G4A", 0, kNoSelection, 1, 3},
                             SpanCase{"CaretBeforeTheOctave", "8O4F#G4A", 1, kNoSelection, 1, 3},
                             SpanCase{"CaretInsideASharp", "8O4F#G4A", 4, kNoSelection, 2, 3},
                             SpanCase{"CaretBeforeALength", "8O4F#G4A", 6, kNoSelection, 3, 3},
                             SpanCase{"CaretAtTheEnd", "8O4F#G4A", 8, kNoSelection, 1, 0},
                             SpanCase{"CaretPastTheEnd", "8O4F#G4A", 100, kNoSelection, 1, 0},
                             SpanCase{"CaretAfterALineEnd", "CD\nEF", 3, kNoSelection, 3, 4},
                             SpanCase{"CaretBeforeARest", "C (rest) D", 1, kNoSelection, 2, 3},
                             SpanCase{"CaretAfterMultiByteText",
                                      "\xE3\x81\x82"
                                      "CD",
                                      3, kNoSelection, 1, 2},
                             SpanCase{"SelectionOfTheMiddle", "O4CDEF", 3, 5, 2, 3},
                             SpanCase{"SelectionTakesAnEntryByItsStart", "O4C#D#E", 2, 5, 1, 2},
                             SpanCase{"SelectionOfOneRest", "C,D", 1, 2, 2, 2},
                             SpanCase{"SelectionWithoutNotes", "O4CD O5EF", 4, 7, 1, 0},
                             SpanCase{"SelectionOfEverything", "O4CD O5EF", 0, 9, 1, 4},
                             SpanCase{"EmptyText", "", 0, kNoSelection, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntrySpans, NeedTheSourcesKept) {
    MusicBox box;
    box.ParseLine("CDE");
    EXPECT_TRUE(box.EntriesFrom(0).empty());
}

// A parse made in one box and taken over by another (the editor parses off the GUI thread):
// the entries and their sources move, and the box they came from is left empty.
TEST(EntryHandOver, TakeEntriesFromMovesEntriesAndSources) {
    MusicBox parsed;
    parsed.setKeepSources(true);
    parsed.ParseLine("8O4F#G4A");
    MusicBox direct;
    direct.setKeepSources(true);
    direct.ParseLine("8O4F#G4A");
    MusicBox player;
    player.setKeepSources(true);
    player.ParseLine("CDEFGAB");
    player.TakeEntriesFrom(parsed);
    EXPECT_EQ(player.Pitch(), direct.Pitch());
    EXPECT_EQ(player.Velocity(), direct.Velocity());
    EXPECT_EQ(player.Duration(), direct.Duration());
    EXPECT_EQ(player.curOctave, direct.curOctave);
    for (std::size_t entry = 0; entry <= direct.EntryCount() + 1; ++entry) {
        EXPECT_EQ(player.SourceRangeOf(entry).begin, direct.SourceRangeOf(entry).begin);
        EXPECT_EQ(player.SourceRangeOf(entry).end, direct.SourceRangeOf(entry).end);
    }
    EXPECT_EQ(player.EntriesFrom(4).first, 2u);
    EXPECT_EQ(parsed.EntryCount(), 0u);
    EXPECT_TRUE(parsed.SourceRangeOf(1).empty());
}

// The copy a playback of a span plays: the span's entries after the placeholder.
TEST(EntryHandOver, CopyOfTakesTheSpansEntries) {
    MusicBox box;
    box.ParseLine("O4CDEF");
    const struct {
        MusicBox::EntrySpan span;
        std::vector<std::int32_t> pitches;
    } cases[] = {
        {{1, 4}, {0, 60, 62, 64, 65}}, {{2, 3}, {0, 62, 64}}, {{4, 9}, {0, 65}}, {{3, 2}, {0}}};
    for (const auto& c : cases) {
        const NoteArrays copy = box.CopyOf(c.span);
        EXPECT_EQ(copy.pitch, c.pitches) << c.span.first << ".." << c.span.last;
        EXPECT_EQ(copy.velocity.size(), c.pitches.size());
        EXPECT_EQ(copy.duration.size(), c.pitches.size());
    }
}

} // namespace
} // namespace korrin
