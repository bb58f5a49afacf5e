#include "smf/WritableLengths.h"

#include "music/MusicBox.h"

#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

// Every length the faithful writer puts in a string must be the one the parser then plays,
// or onsets drift; and the bounds the writer plans with must be the table's own ends.
TEST(WritableLengthsTest, EveryTextParsesToItsLengthAndTheBoundsAreTheTablesEnds) {
    const auto& lengths = WritableLengths::All();
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.front().ms, WritableLengths::kShortestMs);
    EXPECT_EQ(lengths.back().ms, WritableLengths::kLongestMs);
    MusicBox box;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(lengths[i - 1].ms, lengths[i].ms);
        }
        box.ParseLine(lengths[i].text + "C");
        ASSERT_EQ(box.EntryCount(), 1u) << lengths[i].text;
        EXPECT_EQ(box.Duration()[1], lengths[i].ms) << lengths[i].text;
    }
}

} // namespace
} // namespace korrin
