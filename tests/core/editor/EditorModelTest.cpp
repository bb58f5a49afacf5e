/*
 * Checks the editor's decisions that need no window: what a released key writes, which note lies
 * beside the caret, which entries a Play covers, and what an import result or an Apply turns into.
 * Most tests are tables of cases run through static functions of EditorModel, so only the note
 * length keeps state between calls. Where music has to be read, a MusicBox parses it first with
 * its sources kept, and entries are then compared by their byte offsets in that text.
 */
#include "editor/EditorModel.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

TEST(EditorModelTest, NoteLengthMapping) {
    EditorModel model;
    EXPECT_EQ(model.noteLen(), 1);
    // Rows 0, 1 and 2 stand for 1, 2 and 4, and a row outside them gives 1. Row 0 comes after row
    // 2, so its 1 cannot be left over from the start.
    const std::pair<int, std::int32_t> cases[] = {{1, 2}, {2, 4}, {0, 1}, {3, 1}, {-1, 1}};
    for (const auto& [row, noteLen] : cases) {
        model.NoteLenChosen(row);
        EXPECT_EQ(model.noteLen(), noteLen) << row;
    }
}

TEST(EditorModelTest, KeyReleaseLabelsAndWritesUnlessOnlySounding) {
    const auto writes = EditorModel::KeyReleased("O5", 2, 60, 250.0, false);
    EXPECT_EQ(writes.label, "O4C/250.000");
    ASSERT_TRUE(writes.insertion.has_value());
    // The insertion goes in at the caret, here the end of the two-byte text, and brings its own
    // octave mark because the text before it is in O5.
    EXPECT_EQ(writes.insertion->offset, 2u);
    EXPECT_EQ(writes.insertion->text, "O4C");
    const auto sounds = EditorModel::KeyReleased("O5", 2, 60, 250.0, true);
    EXPECT_EQ(sounds.label, "O4C/250.000");
    EXPECT_FALSE(sounds.insertion.has_value());
}

// Stepping the caret from note to note skips rests and stops at either end; -1: no note.
TEST(EditorModelTest, NoteBesideTheCaret) {
    struct Case {
        const char* text;
        std::size_t caret;
        bool forward;
        int begin;
    };
    // In "CD,E" the rest is byte 2, so going forward from D at 1 gives E at 3. A sharp belongs to
    // its note, which puts the D of "C#D" at 2. A length digit does not: the last note of the
    // two-line text begins at 6, after its 8. A caret past the end, 99, still finds the last note
    // going back.
    const Case cases[] = {
        {"CD,E", 0, true, 1},     {"CD,E", 1, true, 3},       {"CD,E", 3, true, -1},
        {"CD,E", 4, false, 3},    {"CD,E", 3, false, 1},      {"CD,E", 1, false, 0},
        {"CD,E", 0, false, -1},   {"C#D", 1, true, 2},        {"C#D", 1, false, 0},
        {"O5 C\n8D", 0, true, 3}, {"O5 C\n8D", 99, false, 6}, {"", 0, true, -1},
        {",,,", 1, true, -1},
    };
    MusicBox box;
    box.setKeepSources(true);
    for (const Case& c : cases) {
        box.ParseLine(c.text);
        const std::optional<std::size_t> entry = EditorModel::NoteBeside(box, c.caret, c.forward);
        const int begin = entry ? static_cast<int>(box.SourceRangeOf(*entry).begin) : -1;
        EXPECT_EQ(begin, c.begin) << c.text << " caret " << c.caret << " forward " << c.forward;
    }
}

// The entries a Play plays, by byte offsets into the text the box parsed.
TEST(EditorModelTest, EntriesToPlay) {
    MusicBox box;
    box.setKeepSources(true);
    box.ParseLine("4CDE O5FG"); // C@1 D@2 E@3 F@7 G@8
    struct Case {
        const char* name;
        EditorModel::PlayRange range;
        std::size_t first;
        std::size_t last;
    };
    // Entries count from 1 and `last` is included, while a selection's end offset is not: 2 to 4
    // covers bytes 2 and 3, so D and E, entries 2 and 3. With the first flag off, the caret and
    // the selection have no effect. A start on the blank at 4 moves on to F, entry 4.
    const Case cases[] = {
        {"whole", {false, false, 5, 5}, 1, 5},
        {"whole ignores the caret", {false, true, 2, 3}, 1, 5},
        {"from the start", {true, false, 0, 0}, 1, 5},
        {"from D", {true, false, 2, 2}, 2, 5},
        {"from the blank", {true, false, 4, 4}, 4, 5},
        {"selection D..E", {true, true, 2, 4}, 2, 3},
        {"selection F", {true, true, 7, 8}, 4, 4},
    };
    for (const Case& c : cases) {
        const MusicBox::EntrySpan span = EditorModel::EntriesToPlay(box, c.range);
        EXPECT_EQ(span.first, c.first) << c.name;
        EXPECT_EQ(span.last, c.last) << c.name;
    }
    // No note begins at or after 99, so the span is empty and does not fall back to the whole
    // text.
    EXPECT_TRUE(EditorModel::EntriesToPlay(box, {true, false, 99, 99}).empty());
}

TEST(EditorModelTest, ImportResultTakeOver) {
    struct Case {
        const char* result;
        bool changes;
        // Counted in bytes, not characters: the three-byte UTF-8 character followed by C makes 4.
        // Its literal is split because C is a hex digit and would otherwise be read as part of the
        // last escape.
        std::size_t musicBytes;
        int tempo;
        int row; // -1: the instrument stays
    };
    // A result is music, BPM and program with five @ between them; without music or without a
    // separator nothing is taken over. A program outside 0 to 127 leaves the instrument alone, but
    // one that is no number counts as 0 and selects row 0. A BPM that is no number ends up as
    // tempo 1.
    const Case cases[] = {
        {"@@@@@@@@@@", false, 0, 0, -1},
        {"", false, 0, 0, -1},
        {"8C4D", false, 0, 0, -1},
        {"8C4D@@@@@120@@@@@", true, 4, MusicBox::CalcBPM2TEMPO(120), -1},
        {"C@@@@@144@@@@@5", true, 1, 130, 5},
        {"C@@@@@144@@@@@0", true, 1, 130, 0},
        {"C@@@@@144@@@@@127", true, 1, 130, 127},
        {"C@@@@@144@@@@@128", true, 1, 130, -1},
        {"C@@@@@144@@@@@200", true, 1, 130, -1},
        {"C@@@@@144@@@@@-1", true, 1, 130, -1},
        {"C@@@@@144@@@@@x", true, 1, 130, 0},
        {"C@@@@@x@@@@@", true, 1, 1, -1},
        {"\xe3\x83\x89"
         "C@@@@@144",
         true, 4, 130, -1},
    };
    for (const Case& c : cases) {
        const auto takeOver = EditorModel::TakeImportResult(c.result);
        ASSERT_EQ(takeOver.has_value(), c.changes) << c.result;
        if (!takeOver) {
            continue;
        }
        EXPECT_EQ(takeOver->musicBytes, c.musicBytes) << c.result;
        EXPECT_EQ(takeOver->tempo, c.tempo) << c.result;
        EXPECT_EQ(takeOver->instrumentRow.value_or(-1), c.row) << c.result;
    }
}

TEST(EditorModelTest, ApplyStatement) {
    struct Case {
        const char* music;
        int tempo;
        const char* eom;
        const char* statement;
    };
    // Blanks and line breaks are taken out of the music, and so is the semicolon in the case that
    // ends statements with one. The end mark goes between the two statements only, not after the
    // closing quote.
    const Case cases[] = {
        {"4CDE", 130, "", "TEMPO 130MUSIC \"4CDE\""},
        {"4C D\r\nE\rF\nG ", 130, "", "TEMPO 130MUSIC \"4CDEFG\""},
        {"4C D\r\nE", 1, "\n", "TEMPO 1\nMUSIC \"4CDE\""},
        {"4C;D\r\nE", 255, ";", "TEMPO 255;MUSIC \"4CDE\""},
        {"", 130, "", "TEMPO 130MUSIC \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorModel::ApplyStatement(c.music, c.tempo, c.eom), c.statement) << c.music;
    }
}

} // namespace
} // namespace korrin
