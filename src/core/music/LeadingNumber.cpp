#include "music/LeadingNumber.h"

#include <charconv>
#include <cstddef>
#include <limits>

namespace korrin {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
    }
    return pos;
}

// Length of the longest prefix shaped like [digits][.digits][e[+-]digits] with at least one
// digit in the mantissa; 0 when there is none.
std::size_t MeasureUnsignedNumber(std::string_view text) {
    std::size_t end = SkipDigits(text, 0);
    std::size_t mantissaDigits = end;
    if (end < text.size() && text[end] == '.') {
        std::size_t afterFraction = SkipDigits(text, end + 1);
        mantissaDigits += afterFraction - end - 1;
        end = afterFraction;
    }
    if (mantissaDigits == 0) {
        return 0;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t expStart = end + 1;
        if (expStart < text.size() && (text[expStart] == '+' || text[expStart] == '-')) {
            ++expStart;
        }
        std::size_t expEnd = SkipDigits(text, expStart);
        if (expEnd > expStart) {
            end = expEnd;
        }
    }
    return end;
}

} // namespace

double LeadingNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t length = MeasureUnsignedNumber(text);
    if (length == 0) {
        return 0.0;
    }
    double value = 0.0;
    // from_chars reports out-of-range values without setting them; a huge exponent saturates.
    auto result = std::from_chars(text.data(), text.data() + length, value);
    std::errc ec = result.ec;
    if (ec == std::errc::result_out_of_range) {
        // A huge exponent: overflow saturates to infinity, underflow to zero.
        std::size_t e = text.find_first_of("eE");
        bool negativeExponent = e != std::string_view::npos && e + 1 < length && text[e + 1] == '-';
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

} // namespace korrin
