#pragma once

#include "smf/WritableLengths.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace korrin {

// The cheapest way (in characters) to write exactly so many milliseconds of rest as a sum of
// at most three writable lengths, each repeated `count` times.
struct RestPlan {
    static constexpr std::uint16_t kUnreachable = std::numeric_limits<std::uint16_t>::max();
    std::uint16_t chars = kUnreachable;
    std::uint8_t pieces = 0;
    std::array<std::uint8_t, 3> length{}; // indices into WritableLengths::All()
    std::array<std::uint16_t, 3> count{};
};

// A rest of `longest` times the longest length followed by the plan for `plannedMs`.
struct RestChoice {
    std::int64_t longest = 0;
    std::int32_t plannedMs = 0;
    std::int64_t Ms() const;
    std::int64_t Chars() const;
};

// Rests as sums of writable lengths: planned exactly up to kPlannedMs, longer ones start with
// longest lengths.
class RestPlanner {
public:
    static constexpr std::int32_t kPlannedMs = 3 * WritableLengths::kLongestMs;

    // The plan for every whole number of milliseconds up to kPlannedMs.
    static const std::vector<RestPlan>& Plans();

    // The rest that ends closest to `wantedMs` from now: within `toleranceMs` the one with the
    // fewest characters, else the nearest one (no rest at all being one choice).
    static RestChoice Choose(double wantedMs, double toleranceMs);

private:
    static std::vector<RestPlan> Build();
};

} // namespace korrin
