#pragma once

#include <string_view>

namespace korrin {

// The value of the decimal number at the start of `text` (optional sign, digits, optional
// fraction and exponent), or 0 when the text does not begin with one. Text after the number
// is ignored, so "4." reads as 4 and "12abc" as 12.
double LeadingNumber(std::string_view text);

} // namespace korrin
