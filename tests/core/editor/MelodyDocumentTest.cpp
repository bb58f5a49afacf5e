/*
 * Puts a MelodyDocument through edits, imports, undo, redo and saving, and checks what text, tempo
 * and instrument come out. States are recorded as steps finish, and undo and redo are then
 * expected to walk back and forth through those records. Two of the tests also keep a second State
 * in the place of the window's widgets, moved only by the returned Change values, so a wrong
 * offset or missing setting shows there even when the document is right. The rest settles what
 * counts as a step, when the document reads as modified, and how much the history may hold.
 */
#include "editor/MelodyDocument.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korrin {
namespace {

// A snapshot of the three values an undo can bring back. The defaulted comparison covers all of
// them, so a field added here is checked by the tests without further work.
struct State {
    std::u16string text;
    int tempo = 0;
    int instrument = -1;
    bool operator==(const State&) const = default;
};

// Works per UTF-16 code unit, so a surrogate pair comes out as two question marks. That is enough
// for failure messages; comparisons use the full text.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// State. Without it a failed comparison would print raw bytes.
void PrintTo(const State& state, std::ostream* os) {
    *os << '"' << Narrow(state.text) << "\" tempo " << state.tempo << " instrument "
        << state.instrument;
}

// The State owns its text, so one taken before an edit keeps its values while the document moves
// on.
State Of(const MelodyDocument& document) {
    return {document.text(), document.tempo(), document.instrument()};
}

// What the window does with a change: the widgets follow it.
void Apply(const MelodyDocument::Change& change, State& widgets) {
    // The offset refers to the text as it stood just before this change, so changes must be
    // applied in the order the document returned them. An offset beyond the end makes replace
    // throw.
    widgets.text.replace(change.offset, change.removedLength, change.inserted);
    // An empty optional means the change does not touch that setting, and the widget keeps its
    // value.
    widgets.tempo = change.tempo.value_or(widgets.tempo);
    widgets.instrument = change.instrument.value_or(widgets.instrument);
}

// One call on the document, stored as data. Replace and Type use offset, length and text; Import
// uses text, tempo and instrument and ignores the position.
struct Op {
    enum Kind { Replace, Type, Import } kind = Replace;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::u16string text;
    int tempo = 0;
    std::optional<int> instrument;
};

Op Put(std::size_t offset, std::size_t length, std::u16string text) {
    return {Op::Replace, offset, length, std::move(text)};
}
Op Type(std::size_t offset, std::size_t length, std::u16string text) {
    return {Op::Type, offset, length, std::move(text)};
}
Op Import(std::u16string text, int tempo, std::optional<int> instrument) {
    return {Op::Import, 0, 0, std::move(text), tempo, instrument};
}

// Replace and Type end in the same call and differ only in the last argument, the typing flag that
// lets neighbouring edits join into one step.
void RunOp(MelodyDocument& document, const Op& op) {
    switch (op.kind) {
    case Op::Replace:
    case Op::Type:
        document.Replace(op.offset, op.length, op.text, op.kind == Op::Type);
        break;
    case Op::Import:
        document.Import(op.text, op.tempo, op.instrument);
        break;
    }
}

// Each inner list is what one undo step must take back.
struct Sequence {
    const char* name;
    std::u16string start;
    std::vector<std::vector<Op>> steps;
};

// The recorded state at index k is the one after k steps, with the start at index 0. States are
// taken between the inner lists and not between single operations, so a run that wrongly splits
// into two steps makes the first undo land on a text that was not recorded.
TEST(MelodyDocumentTest, UndoAndRedoPassThroughEveryEarlierStateExactly) {
    // In the first row "O4C" becomes "O4CDE", then "OCDE" when the 4 goes, then "8GDE". Three
    // undos must pass through these texts in reverse and end at "O4C".
    const Sequence sequences[] = {
        {"insert, delete, replace",
         u"O4C",
         {{Put(3, 0, u"DE")}, {Put(1, 1, u"")}, {Put(0, 2, u"8G")}}},
        {"typing run is one step", u"O4", {{Type(2, 0, u"C"), Type(3, 0, u"D"), Type(4, 0, u"E")}}},
        {"backspace run", u"O4CDEF", {{Type(5, 1, u""), Type(4, 1, u""), Type(3, 1, u"")}}},
        {"delete-key run", u"O4CDEF", {{Type(2, 1, u""), Type(2, 1, u""), Type(2, 1, u"")}}},
        {"typing over a selection goes on in the same step",
         u"O4CDEF",
         {{Type(2, 2, u"G"), Type(3, 0, u"A")}}},
        {"typing elsewhere starts a step", u"CDE", {{Type(3, 0, u"F")}, {Type(0, 0, u"8")}}},
        {"a note button between typing splits it",
         u"",
         {{Type(0, 0, u"C")}, {Put(1, 0, u"4")}, {Type(2, 0, u"D")}}},
        {"deleting after typing is a step",
         u"",
         {{Type(0, 0, u"C"), Type(1, 0, u"D")}, {Type(1, 1, u"")}}},
        {"typing then pasting", u"C", {{Type(1, 0, u"D")}, {Put(2, 0, u"EFG")}}},
        {"import between edits",
         u"O4C",
         {{Put(3, 0, u"D")}, {Import(u"8CDE\nFG", 120, 5)}, {Type(4, 0, u"A"), Type(5, 0, u"B")}}},
        {"empty import result", u"O4CDE", {{Import(u"", 90, std::nullopt)}}},
        {"import of the same text with another tempo", u"CDE", {{Import(u"CDE", 150, 7)}}},
        {"two imports", u"C", {{Import(u"D", 120, 1)}, {Import(u"E", 140, std::nullopt)}}},
        {"non-ASCII and surrogate pairs",
         u"ドレ",
         {{Put(1, 0, u"\U0001F3B5")}, {Put(0, 3, u"ミ")}, {Type(1, 0, u"C")}}},
        {"line ends", u"C\nD", {{Put(1, 1, u"")}, {Put(1, 0, u"\n\n")}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        MelodyDocument document;
        document.Reset(sequence.start, 130, 0);
        std::vector<State> states{Of(document)};
        for (const std::vector<Op>& step : sequence.steps) {
            for (const Op& op : step) {
                RunOp(document, op);
            }
            states.push_back(Of(document));
        }
        // Starts from the final state and is not refreshed from the document afterwards, so an
        // error in one change carries on into later comparisons.
        State widgets = states.back();
        // The test happens before the decrement, so the body sees the last index but one down to 0
        // and the unsigned counter does not wrap inside it. Three steps give four states and the
        // indexes 2, 1, 0.
        for (std::size_t i = states.size() - 1; i-- > 0;) {
            const std::optional<MelodyDocument::Change> change = document.Undo();
            ASSERT_TRUE(change.has_value()) << i;
            Apply(*change, widgets);
            EXPECT_EQ(Of(document), states[i]) << i;
            EXPECT_EQ(widgets, states[i]) << i;
        }
        // As many undos as steps have to use up the history. One more undo returns an empty
        // optional.
        EXPECT_FALSE(document.canUndo());
        EXPECT_FALSE(document.Undo().has_value());
        for (std::size_t i = 1; i < states.size(); ++i) {
            const std::optional<MelodyDocument::Change> change = document.Redo();
            ASSERT_TRUE(change.has_value()) << i;
            Apply(*change, widgets);
            EXPECT_EQ(Of(document), states[i]) << i;
            EXPECT_EQ(widgets, states[i]) << i;
        }
        EXPECT_FALSE(document.canRedo());
    }
}

// An import may leave the instrument out. Undo then has no instrument to report, while the tempo
// is reported in both cases.
TEST(MelodyDocumentTest, ImportThenUndoGivesBackTextTempoAndInstrument) {
    struct Case {
        const char* name;
        std::optional<int> instrument;
        std::optional<int> undoneInstrument; // what the undo tells the widgets to set
    };
    const Case cases[] = {{"with an instrument", 40, 3},
                          {"without one", std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MelodyDocument document;
        document.Reset(u"O4CDE", 130, 3);
        document.Import(u"8O5GAB", 100, c.instrument);
        EXPECT_EQ(document.text(), u"8O5GAB");
        EXPECT_EQ(document.tempo(), 100);
        const auto change = document.Undo();
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(Of(document), (State{u"O4CDE", 130, 3}));
        EXPECT_EQ(change->tempo, 130);
        EXPECT_EQ(change->instrument, c.undoneInstrument);
        const auto redone = document.Redo();
        ASSERT_TRUE(redone.has_value());
        EXPECT_EQ(redone->tempo, 100);
        // Without an imported instrument the 3 set at Reset stays in force through import, undo
        // and redo.
        EXPECT_EQ(Of(document), (State{u"8O5GAB", 100, c.instrument.value_or(3)}));
    }
}

// A text put in piece by piece between BeginStep and EndStep: one step, whatever the pieces.
TEST(MelodyDocumentTest, AnOpenStepTakesAnyPiecesAsOne) {
    // The fixed seed makes a failing round repeatable with the same standard library; the round
    // number is printed with the failure.
    std::mt19937 random(7);
    const std::u16string alphabet = u"CDEFGAB O4\n";
    const auto pick = [&](std::size_t limit) {
        // Both ends are included. Indexing the alphabet therefore needs size() - 1, while an
        // offset may use the full size, which means appending.
        return std::uniform_int_distribution<std::size_t>(0, limit)(random);
    };
    for (int round = 0; round < 300; ++round) {
        MelodyDocument document;
        std::u16string start;
        for (std::size_t n = pick(12); n > 0; --n) {
            start += alphabet[pick(alphabet.size() - 1)];
        }
        document.Reset(start, 130, 0);
        document.Replace(0, 0, u"X"); // an earlier step that must survive
        const State before = Of(document);
        document.BeginStep();
        for (std::size_t n = pick(6); n > 0; --n) {
            const std::size_t offset = pick(document.text().size());
            std::u16string inserted;
            for (std::size_t k = pick(5); k > 0; --k) {
                inserted += alphabet[pick(alphabet.size() - 1)];
            }
            // The length is drawn without regard to what is left after the offset, so it can reach
            // past the end of the text.
            document.Replace(offset, pick(4), inserted);
        }
        // Gives 100 to 102, away from the 130 set at Reset, so the step has a tempo to restore
        // even if no piece was drawn.
        document.SetTempo(static_cast<int>(100 + pick(2)));
        document.EndStep();
        const State after = Of(document);
        State widgets = after;
        if (after == before) {
            EXPECT_EQ(document.history().steps(), 1u) << round;
            continue;
        }
        // A single undo has to take back the pieces and the tempo together and stop at the text
        // that still holds the X.
        auto change = document.Undo();
        ASSERT_TRUE(change.has_value()) << round;
        Apply(*change, widgets);
        EXPECT_EQ(Of(document), before) << round;
        EXPECT_EQ(widgets, before) << round;
        change = document.Redo();
        ASSERT_TRUE(change.has_value()) << round;
        Apply(*change, widgets);
        EXPECT_EQ(Of(document), after) << round;
        EXPECT_EQ(widgets, after) << round;
    }
}

TEST(MelodyDocumentTest, ChangesThatChangeNothingAreNoSteps) {
    MelodyDocument document;
    document.Reset(u"O4CDE", 130, 2);
    document.Replace(0, 1, u"X");
    document.Undo(); // a redo step, which nothing below may drop
    // Characters 1 to 3 of "O4CDE" already are "4CD", so this replaces text with itself.
    document.Replace(1, 3, u"4CD");
    // Nothing is removed or inserted, and the offset lies past the five characters.
    document.Replace(9, 0, u"");
    document.Import(u"O4CDE", 130, 2);
    // The tempo goes to 131 and returns to 130 before the step closes, so only the net effect
    // decides whether a step is stored.
    document.BeginStep();
    document.SetTempo(131);
    document.SetTempo(130);
    document.EndStep();
    EXPECT_FALSE(document.canUndo());
    EXPECT_TRUE(document.canRedo());
    // The count includes the undone step that still waits for a redo.
    EXPECT_EQ(document.history().steps(), 1u);
}

// The tempo and instrument alone are not steps; an undo does not move them.
TEST(MelodyDocumentTest, SettingsAloneAreNoSteps) {
    MelodyDocument document;
    document.Reset(u"C", 130, 0);
    document.Replace(1, 0, u"D");
    document.SetTempo(90);
    document.SetInstrument(4);
    const auto change = document.Undo();
    ASSERT_TRUE(change.has_value());
    // The step held only the inserted D. Empty optionals keep the widgets at 90 and 4 instead of
    // pulling them back to 130 and 0.
    EXPECT_FALSE(change->tempo.has_value());
    EXPECT_FALSE(change->instrument.has_value());
    EXPECT_EQ(Of(document), (State{u"C", 90, 4}));
    EXPECT_FALSE(document.canUndo());
}

TEST(MelodyDocumentTest, ModifiedComparesWithTheSavedState) {
    MelodyDocument document;
    document.Reset(u"C", 130, 0);
    struct Step {
        const char* name;
        std::function<void(MelodyDocument&)> act;
        bool modified;
        std::u16string text;
    };
    // The rows form one story: "CD" is saved, undone past, and then cut off when inserting the 8
    // drops the redo steps. From there "C" stays modified until Reset makes a new saved state.
    const Step steps[] = {
        {"fresh", [](MelodyDocument&) {}, false, u"C"},
        {"typed", [](MelodyDocument& d) { d.Replace(1, 0, u"D", true); }, true, u"CD"},
        {"undone to the saved state", [](MelodyDocument& d) { d.Undo(); }, false, u"C"},
        {"redone", [](MelodyDocument& d) { d.Redo(); }, true, u"CD"},
        {"saved", [](MelodyDocument& d) { d.MarkSaved(); }, false, u"CD"},
        // Typing on right after a save starts a step of its own, so the saved state stays
        // reachable.
        {"typed on", [](MelodyDocument& d) { d.Replace(2, 0, u"E", true); }, true, u"CDE"},
        {"undone", [](MelodyDocument& d) { d.Undo(); }, false, u"CD"},
        {"undone past the save", [](MelodyDocument& d) { d.Undo(); }, true, u"C"},
        {"other edit there", [](MelodyDocument& d) { d.Replace(0, 0, u"8"); }, true, u"8C"},
        {"undone again", [](MelodyDocument& d) { d.Undo(); }, true, u"C"},
        {"tempo moved", [](MelodyDocument& d) { d.SetTempo(90); }, true, u"C"},
        {"reset", [](MelodyDocument& d) { d.Reset(u"E", 90, 1); }, false, u"E"},
        {"tempo moved after reset", [](MelodyDocument& d) { d.SetTempo(91); }, true, u"E"},
        {"and back", [](MelodyDocument& d) { d.SetTempo(90); }, false, u"E"},
    };
    // One document lives through the whole table, so a row starts where the row above ended and
    // cannot be moved or removed alone.
    for (const Step& step : steps) {
        step.act(document);
        EXPECT_EQ(document.modified(), step.modified) << step.name;
        EXPECT_EQ(document.text(), step.text) << step.name;
    }
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
}

TEST(MelodyDocumentTest, HistoryKeepsTheNewestStepsWithinItsLimits) {
    struct Case {
        const char* name;
        EditHistory::Limits limits;
        std::size_t stepLength;
        std::size_t kept;
    };
    // The second row is limited by memory. A step holds 1000 characters of two bytes plus the
    // EditStep itself; if that were 96 bytes, 40960 / 2096 would keep 19 steps.
    const Case cases[] = {
        {"by count", {10, std::size_t{1} << 30}, 1, 10},
        {"by bytes", {1000, 40 * 1024}, 1000, 40 * 1024 / (2 * 1000 + sizeof(EditStep))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MelodyDocument document(c.limits);
        document.Reset(u"", 130, 0);
        std::vector<std::u16string> texts{document.text()};
        for (int i = 0; i < 30; ++i) {
            // The typing flag is left off, so inserting at the same place again and again still
            // makes one step per round.
            document.Replace(0, 0, std::u16string(c.stepLength, static_cast<char16_t>(u'A' + i)));
            texts.push_back(document.text());
            EXPECT_LE(document.history().steps(), c.limits.maxSteps);
            EXPECT_LE(document.history().bytes(), c.limits.maxBytes);
        }
        std::size_t undone = 0;
        while (document.Undo()) {
            ++undone;
            // With 31 recorded texts the first undo must give index 29, the second 28, and so on
            // down to the oldest step kept.
            EXPECT_EQ(document.text(), texts[texts.size() - 1 - undone]);
        }
        // One step fewer is accepted, because the expected number counts just the characters and
        // the EditStep.
        EXPECT_GE(undone, c.kept - 1);
        EXPECT_LE(undone, c.kept);
        // The state before the dropped steps is out of reach: never reads as saved.
        EXPECT_TRUE(document.modified());
    }
}

// An import larger than the whole budget is still one step that can be undone.
TEST(MelodyDocumentTest, ANewestStepLargerThanTheBudgetIsKept) {
    MelodyDocument document({100, 1024});
    document.Reset(u"C", 130, 0);
    document.Replace(1, 0, u"D");
    // 100000 characters take about 200000 bytes against a budget of 1024. The older insertion of D
    // is dropped to make room, so undo stops at "CD" and "C" is out of reach.
    document.Import(std::u16string(100000, u'E'), 90, std::nullopt);
    EXPECT_EQ(document.history().steps(), 1u);
    ASSERT_TRUE(document.Undo().has_value());
    EXPECT_EQ(Of(document), (State{u"CD", 130, 0}));
    EXPECT_FALSE(document.canUndo());
}

// Keystrokes in a long text keep what they changed, never the text.
TEST(MelodyDocumentTest, EditsInALongTextKeepOnlyWhatChanged) {
    MelodyDocument document;
    document.Reset(std::u16string(1 << 20, u'C'), 130, 0);
    // Insertions and deletions alternate at distant places, so nothing joins up despite the typing
    // flag, and 500 rounds give 1000 steps.
    for (std::size_t i = 0; i < 500; ++i) {
        document.Replace(i * 997, 0, u"D", true);
        document.Replace(i * 991 + 7, 1, u"", true);
    }
    EXPECT_EQ(document.history().steps(), 1000u);
    // Allows 64 bytes per step beyond the EditStep. A single copy of the text would take about 2
    // MiB.
    EXPECT_LT(document.history().bytes(), 1000 * (sizeof(EditStep) + 64));
}

} // namespace
} // namespace korrin
