/*
 * Checks that LeadingNumber reads the number a text starts with, ignores what follows and gives 0
 * when there is none.
 */
#include "music/LeadingNumber.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

struct Case {
    std::string text;
    double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
    // "1e" keeps the 1, because an exponent without digits is not taken; "2e+2x" stops at the x
    // and gives 200.
    const Case cases[] = {
        {"120", 120}, {"4.", 4},    {"8abc", 8}, {"", 0},       {"x12", 0},   {"-3", -3},
        {"+2", 2},    {"1.5", 1.5}, {".5", 0.5}, {"1e3", 1000}, {"1e", 1},    {"2e+2x", 200},
        {"-", 0},     {".", 0},     {"007", 7},  {"1e-999", 0}, {"0e999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LeadingNumber, HugeExponentSaturatesToInfinity) {
    EXPECT_TRUE(std::isinf(LeadingNumber("1e999")));
    EXPECT_LT(LeadingNumber("-1e999"), 0);
}

} // namespace
} // namespace korrin
