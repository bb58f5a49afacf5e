#include "editor/NoteText.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

TEST(NoteTextTest, KeyInsertsOctaveMarkOnlyWhereNeeded) {
    struct Case {
        const char* before;
        std::size_t caret;
        int note;
        std::size_t offset;
        const char* text;
    };
    const Case cases[] = {
        {"", 0, 60, 0, "C"},
        {"", 0, 73, 0, "O4C#"},
        {"O5", 2, 60, 2, "O3C"},
        {"O5O3C", 5, 62, 5, "D"},
        {"O4CDE", 1, 72, 2, "C"},   // right after O: after its digit
        {"o4CDE", 1, 60, 2, "O3C"}, // lower-case o, another octave
        {"O", 1, 24, 1, "C"},       // O at the end: no digit, octave 0
        {"O5>", 3, 84, 3, "O5C"},   // > raises
        {"<", 1, 48, 1, "C"},       // < lowers
        {"MLH", 3, 60, 3, "C"},     // other letters do nothing
        {"OXC", 3, 24, 3, "C"},     // O and a non-digit: octave 0
        {"CDE", 1, 71, 1, "B"},
        {"", 0, 24, 0, "O0C"},
        {"", 0, 108, 0, "O7C"},
        {"CDE", 99, 60, 3, "C"}, // a caret past the end is the end
        {"\xe3\x83\x89"
         "CD",
         4, 72, 4, "O4C"}, // bytes of a Japanese letter before the caret
        {"O\xe3\x83\x89"
         "C",
         1, 60, 4, "O3C"}, // right after O comes a whole multi-byte letter
    };
    for (const Case& c : cases) {
        const NoteText::Insertion insertion =
            NoteText::ForKey(c.before, c.caret, NoteText::NameOf(c.note));
        EXPECT_EQ(insertion.offset, c.offset) << c.before << " " << c.note;
        EXPECT_EQ(insertion.text, c.text) << c.before << " " << c.note;
    }
}

TEST(NoteTextTest, LabelShowsNoteAndHeldTime) {
    struct Case {
        int note;
        double ms;
        const char* label;
    };
    const Case cases[] = {{60, 250.0, "O3C/250.000"}, {61, 0.5, "O3C#/.500"},
                          {59, 0.0, "O2B/.000"},      {108, 1234.5678, "O7C/1234.568"},
                          {24, 12.0, "O0C/12.000"},   {21, 1.0, "O-1A/1.000"},
                          {60, -0.25, "O3C/-.250"}};
    for (const Case& c : cases) {
        EXPECT_EQ(NoteText::KeyLabel(NoteText::NameOf(c.note), c.ms), c.label) << c.note;
    }
}

TEST(NoteTextTest, OctaveBeforeReadsTheDigitJustPastTheScan) {
    EXPECT_EQ(NoteText::OctaveBefore("O5C", 1), 5);
    EXPECT_EQ(NoteText::OctaveBefore("O5C>>", 5), 7);
    EXPECT_EQ(NoteText::OctaveBefore("O5C>>", 99), 7);
    EXPECT_EQ(NoteText::OctaveBefore("", 0), 3);
}

TEST(NoteTextTest, ButtonsWriteTheirCommands) {
    const std::pair<int, const char*> octaves[] = {{0, "O0"}, {4, "O4"}, {6, "O6"}};
    for (const auto& [index, text] : octaves) {
        EXPECT_EQ(NoteText::OctaveButton(index), text);
    }
    const std::pair<int, const char*> lengths[] = {{0, "."}, {1, "1"},  {8, "8"},
                                                   {9, "9"}, {10, ","}, {11, "0"}};
    for (const auto& [index, text] : lengths) {
        EXPECT_EQ(NoteText::LengthButton(index), text) << index;
    }
}

} // namespace
} // namespace korrin
