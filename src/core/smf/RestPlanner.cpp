/*
 * Finds cheap ways to write a rest of a given length. Build fills a table, indexed by
 * milliseconds, with the plan of fewest characters for each sum it can reach, and Plans keeps that
 * table for the life of the program. Choose takes off whole longest lengths until the remainder
 * fits the table, then searches outward from the wanted time. RestChoice prices its result from
 * the same table.
 */
#include "smf/RestPlanner.h"

#include <cmath>
#include <cstdlib>

namespace korrin {
namespace {

constexpr std::int32_t kShortest = WritableLengths::kShortestMs;
constexpr std::int32_t kLongest = WritableLengths::kLongestMs;

// Only a strictly cheaper plan replaces an earlier one, so on a tie the first offer stays. The
// order of the loops in Build therefore decides which form is preferred. Sums beyond the table are
// ignored.
void Offer(std::vector<RestPlan>& plans, std::size_t sum, const RestPlan& plan) {
    if (sum < plans.size() && plan.chars < plans[sum].chars) {
        plans[sum] = plan;
    }
}

} // namespace

std::int64_t RestChoice::Ms() const {
    return longest * kLongest + plannedMs;
}

// The length command is written once and each repeat adds one character, so three longest rests
// cost the text's size plus 3. plannedMs must lie within the table.
std::int64_t RestChoice::Chars() const {
    const std::int64_t longestChars =
        longest > 0 ? static_cast<std::int64_t>(WritableLengths::All().back().text.size()) + longest
                    : 0;
    return longestChars + RestPlanner::Plans()[static_cast<std::size_t>(plannedMs)].chars;
}

std::vector<RestPlan> RestPlanner::Build() {
    const auto& lengths = WritableLengths::All();
    std::vector<RestPlan> plans(static_cast<std::size_t>(kPlannedMs) + 1);
    // No rest costs nothing, which lets Choose drop a gap that is within the tolerance.
    plans[0].chars = 0;
    const auto textSize = [&](std::size_t i) { return lengths[i].text.size(); };
    // Many equal rests ("1,,,,") read best; then up to three different ones.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const auto ms = static_cast<std::size_t>(lengths[i].ms);
        // Every length must be above 0 ms, or this loop would not end.
        for (std::size_t k = 1; k * ms < plans.size(); ++k) {
            RestPlan plan;
            plan.chars = static_cast<std::uint16_t>(textSize(i) + k);
            plan.pieces = 1;
            plan.length[0] = static_cast<std::uint8_t>(i);
            plan.count[0] = static_cast<std::uint16_t>(k);
            Offer(plans, k * ms, plan);
        }
    }
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Starting each index past the one before makes the lengths distinct and tries each
        // combination once.
        for (std::size_t j = i + 1; j < lengths.size(); ++j) {
            const auto sum2 = static_cast<std::size_t>(lengths[i].ms + lengths[j].ms);
            RestPlan two;
            two.chars = static_cast<std::uint16_t>(textSize(i) + textSize(j) + 2);
            two.pieces = 2;
            two.length = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i), 0};
            two.count = {1, 1, 0};
            Offer(plans, sum2, two);
            for (std::size_t k = j + 1; k < lengths.size(); ++k) {
                RestPlan three;
                three.chars =
                    static_cast<std::uint16_t>(textSize(i) + textSize(j) + textSize(k) + 3);
                three.pieces = 3;
                three.length = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(j),
                                static_cast<std::uint8_t>(i)};
                three.count = {1, 1, 1};
                Offer(plans, sum2 + static_cast<std::size_t>(lengths[k].ms), three);
            }
        }
    }
    return plans;
}

const std::vector<RestPlan>& RestPlanner::Plans() {
    static const std::vector<RestPlan> plans = Build();
    return plans;
}

RestChoice RestPlanner::Choose(double wantedMs, double toleranceMs) {
    RestChoice choice;
    // Written as a negation so that NaN also gives the empty rest.
    if (!(wantedMs > 0.5)) {
        return choice;
    }
    if (wantedMs > kPlannedMs) {
        // Rounded up so that the remainder fits the table. With L the longest length and a table
        // of 3L, a wait of 3.5L takes ceil(0.5) = 1 longest length and leaves 2.5L to plan.
        choice.longest = static_cast<std::int64_t>(std::ceil((wantedMs - kPlannedMs) / kLongest));
        wantedMs -= static_cast<double>(choice.longest) * kLongest;
    }
    const auto& plans = Plans();
    const auto reachable = [&](std::int64_t ms) {
        return ms >= 0 && ms <= kPlannedMs &&
               plans[static_cast<std::size_t>(ms)].chars != RestPlan::kUnreachable;
    };
    // Outward from the nearest whole millisecond, so that the first plan of the fewest
    // possible characters (one digit and one ",") ends the search.
    constexpr std::uint16_t kFewestChars = 2;
    const auto nearest = static_cast<std::int64_t>(std::llround(wantedMs));
    std::int64_t best = -1;
    std::uint16_t bestChars = RestPlan::kUnreachable;
    // The extra step makes up for rounding: for 10.4 ms with a tolerance of 1.7 the search starts
    // at 10, and 12 is only 1.6 away although it is two steps out.
    for (std::int64_t step = 0; step <= static_cast<std::int64_t>(toleranceMs) + 1; ++step) {
        for (const std::int64_t ms : {nearest - step, nearest + step}) {
            if (!reachable(ms) || std::abs(static_cast<double>(ms) - wantedMs) > toleranceMs) {
                continue;
            }
            const auto chars = plans[static_cast<std::size_t>(ms)].chars;
            // The first candidate always passes on characters alone, so `best` is not compared
            // while it is still -1. Among equally cheap plans the nearer one wins.
            if (chars < bestChars ||
                (chars == bestChars && std::abs(static_cast<double>(ms) - wantedMs) <
                                           std::abs(static_cast<double>(best) - wantedMs))) {
                best = ms;
                bestChars = chars;
            }
        }
        if (bestChars <= kFewestChars) {
            break;
        }
    }
    if (best < 0) {
        // Every sum from the shortest length on is within a few ms of a reachable one.
        best = 0;
        // Nothing lies within the tolerance, so cost no longer counts and the first reachable sum
        // outward is taken, the shorter one first at equal steps.
        for (std::int64_t step = 0; step <= 2 * kShortest; ++step) {
            if (reachable(nearest - step)) {
                best = nearest - step;
                break;
            }
            if (reachable(nearest + step)) {
                best = nearest + step;
                break;
            }
        }
        if (std::abs(wantedMs) < std::abs(static_cast<double>(best) - wantedMs)) {
            best = 0;
        }
    }
    choice.plannedMs = static_cast<std::int32_t>(best);
    return choice;
}

} // namespace korrin
