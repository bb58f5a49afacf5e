/*
 * Builds a table of the running lengths that digit, dot and bracket combinations give, and answers
 * lookups in it by binary search. Build generates the combinations, sorts them by length and drops
 * duplicates; All runs it on first use and keeps the result. The lookups return indexes into that
 * table, so they rely on its ascending order.
 */
#include "smf/WritableLengths.h"

#include "music/Notation.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korrin {
namespace {

std::int32_t Brackets(std::string_view text) {
    return static_cast<std::int32_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return c == Notation::kShorten || c == Notation::kLengthen;
    }));
}

} // namespace

// Per length the shortest text is kept, and of equally short ones the one with fewer brackets
// ("8." rather than "8]").
std::vector<WritableLength> WritableLengths::Build() {
    constexpr std::array<std::string_view, 5> kBracketTexts = {"", "[", "]", "[[", "]]"};
    std::vector<WritableLength> all;
    for (std::size_t digit = 0; digit < Notation::kDigitUnits.size(); ++digit) {
        const std::int32_t base = Notation::DigitMs(digit);
        for (const bool dotted : {false, true}) {
            for (const std::string_view brackets : kBracketTexts) {
                // The dot comes first, then the brackets one by one in text order: each step
                // truncates to whole milliseconds, so one combined factor could give another
                // number.
                std::int32_t ms = dotted ? Notation::Lengthened(base) : base;
                for (const char b : brackets) {
                    ms = b == Notation::kShorten ? Notation::Shortened(ms)
                                                 : Notation::Lengthened(ms);
                }
                std::string text(1, static_cast<char>('0' + digit));
                if (dotted) {
                    text += Notation::kDot;
                }
                text += brackets;
                all.push_back({ms, std::move(text)});
            }
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const WritableLength& a, const WritableLength& b) {
        if (a.ms != b.ms) {
            return a.ms < b.ms;
        }
        if (a.text.size() != b.text.size()) {
            return a.text.size() < b.text.size();
        }
        return Brackets(a.text) < Brackets(b.text);
    });
    // unique keeps the first of each run of equal lengths, so the sort must already have put the
    // preferred text there.
    all.erase(
        std::unique(all.begin(), all.end(),
                    [](const WritableLength& a, const WritableLength& b) { return a.ms == b.ms; }),
        all.end());
    return all;
}

const std::vector<WritableLength>& WritableLengths::All() {
    static const std::vector<WritableLength> lengths = Build();
    return lengths;
}

std::size_t WritableLengths::IndexAtOrAbove(double ms) {
    const auto& lengths = All();
    const auto it = std::lower_bound(
        lengths.begin(), lengths.end(), ms,
        [](const WritableLength& length, double value) { return length.ms < value; });
    return static_cast<std::size_t>(it - lengths.begin());
}

std::size_t WritableLengths::IndexAtOrBelow(double ms) {
    const auto& lengths = All();
    const auto it = std::upper_bound(
        lengths.begin(), lengths.end(), ms,
        [](double value, const WritableLength& length) { return value < length.ms; });
    // Without the check for the start, subtracting 1 would wrap the unsigned index. A result of 0
    // can thus also mean that even the shortest length is above ms.
    return it == lengths.begin() ? 0 : static_cast<std::size_t>(it - lengths.begin()) - 1;
}

std::size_t WritableLengths::Nearest(double ms) {
    const auto& lengths = All();
    // Past the longest entry the clamp keeps the index valid, and the test below fails because its
    // right side is negative. Between neighbours 100 and 110, 105 gives 5 <= 5 and picks 100.
    const std::size_t above = std::min(IndexAtOrAbove(ms), lengths.size() - 1);
    if (above > 0 && ms - lengths[above - 1].ms <= lengths[above].ms - ms) {
        return above - 1;
    }
    return above;
}

} // namespace korrin
