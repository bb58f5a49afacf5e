#include "editor/NoteText.h"

#include "music/MusicBox.h"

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
        {"", 0, 48, 0, "C"}, // a text starts in octave 3
        {"", 0, 60, 0, "O4C"},
        {"", 0, 61, 0, "O4C#"},
        {"O5", 2, 60, 2, "O4C"},
        {"O5O3C", 5, 50, 5, "D"},
        {"O4CDE", 1, 60, 2, "C"},   // right after O: after its digit
        {"o4CDE", 1, 48, 2, "O3C"}, // lower-case o, another octave
        {"O", 1, 60, 1, "4C"},      // O at the end: the key gives its digit
        {"O", 1, 96, 1, "6>C"},
        {"O5>", 3, 84, 3, "C"}, // > raises
        {"<", 1, 36, 1, "C"},   // < lowers
        {"MLH", 3, 48, 3, "C"}, // other letters do nothing
        {"OXC", 3, 12, 3, "C"}, // O and a non-digit: octave 0
        {"CDE", 1, 59, 1, "B"},
        {"", 0, 21, 0, "O0A"},
        {"", 0, 95, 0, "O6B"},
        {"", 0, 96, 0, "O6>C"},   // "O7" plays no higher than "O6"
        {"", 0, 108, 0, "O6>>C"}, // the keyboard's last key
        {"O9", 2, 84, 2, "C"},
        {"O6>", 3, 96, 3, "C"},
        {"CDE", 99, 48, 3, "C"}, // a caret past the end is the end
        {"\xe3\x83\x89"
         "CD",
         4, 60, 4, "O4C"}, // bytes of a Japanese letter before the caret
        {"O\xe3\x83\x89"
         "C",
         1, 60, 4, "O4C"}, // right after O comes a whole multi-byte letter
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
    const Case cases[] = {{60, 250.0, "O4C/250.000"}, {61, 0.5, "O4C#/.500"},
                          {59, 0.0, "O3B/.000"},      {108, 1234.5678, "O8C/1234.568"},
                          {24, 12.0, "O1C/12.000"},   {21, 1.0, "O0A/1.000"},
                          {60, -0.25, "O4C/-.250"}};
    for (const Case& c : cases) {
        EXPECT_EQ(NoteText::KeyLabel(NoteText::NameOf(c.note), c.ms), c.label) << c.note;
    }
}

// What a key writes must play, where it goes, the pitch the key sounded.
TEST(NoteTextTest, KeyTextPlaysTheKeysPitchInContext) {
    struct Context {
        const char* text;
        std::size_t caret;
    };
    const Context contexts[] = {
        {"", 0},       {"CDE", 3},     {"O0C", 3},         {"O9C", 3},
        {"O6>>>C", 6}, {"O0<<C", 5},   {"O5CDE", 1},       {"O2C O6D", 3},
        {"CDEFG", 2},  {"O6>CO1C", 5}, {"8O4F#G4A8G", 10}, {"O3CO", 4},
    };
    MusicBox box;
    box.setKeepSources(true);
    for (const Context& context : contexts) {
        for (int note = 21; note <= 108; ++note) {
            const NoteText::Insertion insertion =
                NoteText::ForKey(context.text, context.caret, NoteText::NameOf(note));
            std::string text = context.text;
            text.insert(insertion.offset, insertion.text);
            box.ParseLine(text);
            // The inserted note is the last entry whose text starts inside the insertion.
            const MusicBox::EntrySpan entries =
                box.EntriesStartingIn(insertion.offset, insertion.offset + insertion.text.size());
            ASSERT_FALSE(entries.empty()) << text;
            EXPECT_EQ(box.Pitch()[entries.last], note) << context.text << " -> " << text;
        }
    }
}

TEST(NoteTextTest, OctaveBeforeReadsTheDigitJustPastTheScan) {
    EXPECT_EQ(NoteText::OctaveBefore("O5C", 1), 5);
    EXPECT_EQ(NoteText::OctaveBefore("O5C>>", 5), 7);
    EXPECT_EQ(NoteText::OctaveBefore("O5C>>", 99), 7);
    EXPECT_EQ(NoteText::OctaveBefore("O8C>", 99), 7); // O8 sets what O6 sets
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
