/*
 * Exercises an undo history with steps recorded by hand, with no text behind them. One test takes
 * a history through recording, undoing, redoing and growing, and compares the state names it gives
 * out. The other records two steps in a row and counts whether they were joined into one.
 */
#include "editor/EditHistory.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

EditStep Insert(std::size_t offset, std::u16string text) {
    EditStep step;
    step.offset = offset;
    step.inserted = std::move(text);
    return step;
}

// The name of a state tells whether the text is the one saved under that name.
TEST(EditHistoryTest, AStateUndoneAndReplacedIsNeverNamedAgain) {
    EditHistory history;
    history.Clear();
    const auto empty = history.state();
    history.Record(Insert(0, u"A"));
    const auto a = history.state();
    EXPECT_NE(a, empty);
    history.Undo();
    EXPECT_EQ(history.state(), empty);
    history.Redo();
    EXPECT_EQ(history.state(), a);
    history.Undo();
    history.Record(Insert(0, u"B"));
    EXPECT_NE(history.state(), a);
    EXPECT_FALSE(history.canRedo());
    // Grown in place: another state under the same step.
    const auto b = history.state();
    history.Last()->inserted += u"C";
    history.Grown();
    EXPECT_NE(history.state(), b);
    history.DropLast();
    EXPECT_EQ(history.state(), empty);
    // Clearing starts a state with a new name, although the history holds no steps before and
    // after it.
    history.Clear();
    EXPECT_NE(history.state(), empty);
}

TEST(EditHistoryTest, TypingJoinsOnlyTheRunItContinues) {
    struct Case {
        const char* name;
        EditStep first;
        EditStep next;
        bool typedNext;
        std::size_t steps;
    };
    EditStep backspace;
    backspace.offset = 4;
    backspace.removed = u"x";
    // Removing one character at 4 leaves the caret there, so the next backspace takes the
    // character at 3 and carries the run on to the left.
    EditStep earlier = backspace;
    earlier.offset = 3;
    // The inserted letter fills offset 2, so the run ends at 3: a typed step at 3 joins it, one at
    // 5 does not.
    EditStep typed = Insert(2, u"a");
    typed.typing = true;
    backspace.typing = earlier.typing = true;
    const Case cases[] = {
        {"after the run", typed, Insert(3, u"b"), true, 1},
        {"not after it", typed, Insert(5, u"b"), true, 2},
        {"not typed", typed, Insert(3, u"b"), false, 2},
        {"backspace before the run", backspace, earlier, true, 1},
        {"typing after deleting", backspace, Insert(4, u"b"), true, 2},
    };
    for (const Case& c : cases) {
        EditHistory history;
        history.Record(c.first);
        EditStep next = c.next;
        next.typing = c.typedNext;
        history.Record(next);
        EXPECT_EQ(history.steps(), c.steps) << c.name;
    }
}

} // namespace
} // namespace korrin
