#include "smf/OnsetPlanner.h"

#include "smf/WritableLengths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace korrin {
namespace {

constexpr std::int32_t kLongest = WritableLengths::kLongestMs;
// Past its tolerance an onset costs this much per millisecond, past its bound far more: the
// search trades any number of characters for an onset on time, and lets one land late only
// where no way of writing the run keeps it in time.
constexpr double kLateCostPerMs = 1e3;
constexpr double kOutOfTimeCostPerMs = 1e6;
// A rest that lands on the nearest whole millisecond, whatever it costs.
constexpr double kExactMs = 0.5;

struct Node {
    std::int64_t ms;
    std::int32_t runningMs;
    double cost;
    std::uint32_t parent;
    std::uint16_t length;
};

double TimingCost(double errorMs, const PlannedNote& note) {
    double cost = 0;
    if (errorMs > note.toleranceMs) {
        cost += kLateCostPerMs * (errorMs - note.toleranceMs);
    }
    if (errorMs > note.boundMs) {
        cost += kOutOfTimeCostPerMs * (errorMs - note.boundMs);
    }
    return cost;
}

// Ways of writing `note` from `node`: the lengths around the note's own and around the span to
// the next onset, each with the cheapest rest on time; when searching, also with rests that
// land early or late on purpose all over the onset's bound, so that a run of notes after it
// finds lengths that keep it in time.
void Expand(const PlannedNote& note, const Node& node, std::uint32_t parent, bool searching,
            std::vector<Node>& out) {
    const auto& lengths = WritableLengths::All();
    std::int64_t at = node.ms;
    std::int32_t running = node.runningMs;
    while (note.endMs - static_cast<double>(at) > kLongest) {
        // The longest pieces a very long note starts with, all at once: walking them one by
        // one would cost every node of a search time in proportion to the note's length.
        const double left = note.endMs - static_cast<double>(at);
        if (left >= 1.5 * kLongest) {
            const auto whole = static_cast<std::int64_t>((left - 1.5 * kLongest) / kLongest) + 1;
            at += whole * kLongest;
            running = kLongest;
            continue;
        }
        const WritableLength& piece =
            lengths[OnsetPlanner::SplitPiece(note.endMs - static_cast<double>(at))];
        at += piece.ms;
        running = piece.ms;
    }
    const double noteMs = note.endMs - static_cast<double>(at);
    const double spanMs = note.nextMs - static_cast<double>(at);
    const double step = std::max(1.0, 2 * note.boundMs / OnsetPlanner::kSearchParts);
    const auto add = [&](std::size_t i, double wantedRestMs, double toleranceMs) {
        const WritableLength& length = lengths[i];
        const RestChoice rest = RestPlanner::Choose(wantedRestMs, toleranceMs);
        const std::int64_t next = at + length.ms + rest.Ms();
        const double chars =
            (length.ms == running ? 0.0 : static_cast<double>(length.text.size())) +
            static_cast<double>(rest.Chars());
        const double cost = node.cost + std::abs(length.ms - noteMs) + note.charCostMs * chars +
                            TimingCost(std::abs(static_cast<double>(next) - note.nextMs), note);
        out.push_back({next, OnsetPlanner::RunningAfter(rest, length.ms), cost, parent,
                       static_cast<std::uint16_t>(i)});
    };
    const std::size_t noteCentre = WritableLengths::Nearest(noteMs);
    const std::size_t spanCentre = WritableLengths::Nearest(spanMs);
    const auto near = [](std::size_t i, std::size_t centre) {
        return i + 3 >= centre && i <= centre + 3;
    };
    // A search also tries notes cut short for a rest that places the next onset.
    const std::size_t last = std::min(std::max(noteCentre, spanCentre) + 3, lengths.size() - 1);
    for (std::size_t i = 0; i <= last; ++i) {
        if (!searching && !near(i, noteCentre) && !near(i, spanCentre)) {
            continue;
        }
        add(i, spanMs - lengths[i].ms, note.toleranceMs);
        for (double offset = -note.boundMs; searching && offset <= note.boundMs; offset += step) {
            add(i, spanMs + offset - lengths[i].ms, kExactMs);
        }
    }
}

// The cheapest node in each of `parts` equal parts of the window the next onset may land in
// (and the cheapest early and late ones outside it), cheapest first. Keeping the cheapest
// nodes alone would drop an onset that lands early on purpose for the run after it, before
// the run shows what it is worth.
void Prune(std::vector<Node>& nodes, const PlannedNote& note, std::size_t parts) {
    std::vector<const Node*> best(parts + 2, nullptr);
    for (const Node& node : nodes) {
        const double error = static_cast<double>(node.ms) - note.nextMs;
        std::size_t part = 0;
        if (error > note.boundMs) {
            part = parts + 1;
        } else if (error >= -note.boundMs) {
            part = 1 + std::min(parts - 1, static_cast<std::size_t>((error + note.boundMs) /
                                                                    (2 * note.boundMs) *
                                                                    static_cast<double>(parts)));
        }
        if (best[part] == nullptr || node.cost < best[part]->cost) {
            best[part] = &node;
        }
    }
    std::vector<Node> kept;
    for (const Node* node : best) {
        if (node != nullptr) {
            kept.push_back(*node);
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const Node& a, const Node& b) { return a.cost < b.cost; });
    nodes = std::move(kept);
}

// Notes [from, to) planned together from starts[from]: the cheapest way through them found
// by a search over where each onset lands; fills their steps and the starts after them.
void Search(const std::vector<PlannedNote>& notes, std::size_t from, std::size_t to,
            std::vector<Node>& starts, std::vector<PlannedStep>& steps) {
    std::vector<std::vector<Node>> layers;
    layers.push_back({starts[from]});
    layers.back().front().cost = 0;
    for (std::size_t i = from; i < to; ++i) {
        std::vector<Node> next;
        const std::vector<Node>& last = layers.back();
        for (std::uint32_t k = 0; k < last.size(); ++k) {
            Expand(notes[i], last[k], k, true, next);
        }
        Prune(next, notes[i], OnsetPlanner::kSearchParts);
        layers.push_back(std::move(next));
    }
    std::uint32_t at = 0; // the cheapest node of a layer comes first
    for (std::size_t i = to; i > from; --i) {
        const Node& node = layers[i - from][at];
        steps[i - 1] = {layers[i - 1 - from][node.parent].ms, node.length, node.ms};
        starts[i] = node;
        at = node.parent;
    }
}

} // namespace

std::vector<PlannedStep> OnsetPlanner::Plan(const std::vector<PlannedNote>& notes,
                                            std::int64_t startMs, std::int32_t runningMs) {
    std::vector<PlannedStep> steps(notes.size());
    std::vector<Node> starts(notes.size() + 1);
    starts[0] = {startMs, runningMs, 0.0, 0, 0};
    // Each note is searched about twice at most, so a voice out of time everywhere costs a
    // bounded time per note.
    std::size_t searchBudget = 2 * notes.size();
    std::vector<Node> next;
    std::size_t i = 0;
    while (i < notes.size()) {
        // One note at a time while that keeps the onsets in time; where it does not, the notes
        // before and after are searched together.
        next.clear();
        Expand(notes[i], starts[i], 0, false, next);
        const Node best = *std::min_element(
            next.begin(), next.end(), [](const Node& a, const Node& b) { return a.cost < b.cost; });
        const std::size_t from = i >= kSearchBack ? i - kSearchBack : 0;
        const std::size_t to = std::min(notes.size(), i + kSearchAhead + 1);
        if (std::abs(static_cast<double>(best.ms) - notes[i].nextMs) <= notes[i].boundMs ||
            to - from > searchBudget) {
            steps[i] = {starts[i].ms, best.length, best.ms};
            starts[i + 1] = best;
            starts[i + 1].cost = 0;
            ++i;
            continue;
        }
        searchBudget -= to - from;
        Search(notes, from, to, starts, steps);
        i = to;
    }
    return steps;
}

std::size_t OnsetPlanner::SplitPiece(double leftMs) {
    const double piece = leftMs - kLongest / 2.0;
    return piece >= kLongest ? WritableLengths::All().size() - 1
                             : WritableLengths::IndexAtOrBelow(piece);
}

std::array<std::size_t, 3> OnsetPlanner::PieceOrder(const RestPlan& plan, std::int32_t runningMs) {
    const auto& lengths = WritableLengths::All();
    std::array<std::size_t, 3> order = {0, 1, 2};
    for (std::size_t k = 1; k < plan.pieces; ++k) {
        if (lengths[plan.length[k]].ms == runningMs) {
            std::swap(order[0], order[k]);
        }
    }
    return order;
}

std::int32_t OnsetPlanner::RunningAfter(const RestChoice& rest, std::int32_t runningMs) {
    if (rest.longest > 0) {
        runningMs = kLongest;
    }
    if (rest.plannedMs == 0) {
        return runningMs;
    }
    const RestPlan& plan = RestPlanner::Plans()[static_cast<std::size_t>(rest.plannedMs)];
    const std::array<std::size_t, 3> order = PieceOrder(plan, runningMs);
    return WritableLengths::All()[plan.length[order[plan.pieces - 1]]].ms;
}

} // namespace korrin
