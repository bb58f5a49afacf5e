#include "music/Notation.h"

#include <array>
#include <gtest/gtest.h>

namespace korrin {
namespace {

// The lengths README's table promises for each digit at speed 1.0.
TEST(NotationTest, DigitLengthsAreTheDocumentedMilliseconds) {
    constexpr std::array<std::int32_t, 10> kDocumentedMs = {93,  1500, 750, 500, 375,
                                                            296, 250,  203, 187, 156};
    for (std::size_t digit = 0; digit < kDocumentedMs.size(); ++digit) {
        EXPECT_EQ(Notation::DigitMs(digit), kDocumentedMs[digit]) << "digit " << digit;
    }
}

} // namespace
} // namespace korrin
