#include "smf/TempoMap.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace korrin {
namespace {

struct TempoEvent {
    std::uint32_t tick;
    std::size_t track;
    std::size_t order;
    std::uint32_t microsecondsPerQuarter;
};

// Every tempo event in time order; at one tick the later track and then the later event wins,
// as a player that merges the tracks in order would leave it.
std::vector<TempoEvent> TempoEvents(const ZanMidiClass& file) {
    std::vector<TempoEvent> events;
    for (std::size_t t = 0; t < file.mTrack.size(); ++t) {
        std::uint32_t now = 0;
        std::size_t order = 0;
        for (const ZanMidiEventClass& event : file.mTrack[t].mEvent) {
            // Positions that run backwards (a 32-bit wrap) are held, as for the notes.
            now = std::max(now, event.mPosition);
            const std::uint32_t tempo = event.TempoMicroseconds();
            if (tempo > 0) {
                events.push_back({now, t, order++, tempo});
            }
        }
    }
    std::sort(events.begin(), events.end(), [](const TempoEvent& a, const TempoEvent& b) {
        return std::tie(a.tick, a.track, a.order) < std::tie(b.tick, b.track, b.order);
    });
    return events;
}

} // namespace

TempoMap::TempoMap(const ZanMidiClass& file) : division_(file.mDeltatime) {
    // The tempo in force from each tick on: of the events at one tick only the last one sounds.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inForce = {
        {0, kDefaultMicrosecondsPerQuarter}};
    for (const TempoEvent& event : TempoEvents(file)) {
        if (inForce.back().first == event.tick) {
            inForce.back().second = event.microsecondsPerQuarter;
        } else {
            inForce.emplace_back(event.tick, event.microsecondsPerQuarter);
        }
    }
    first_ = inForce.front().second;
    std::uint32_t current = 0;
    for (const auto& [tick, microsecondsPerQuarter] : inForce) {
        if (microsecondsPerQuarter == current) {
            continue;
        }
        current = microsecondsPerQuarter;
        const double msPerTick = division_ > 0 ? current / 1000.0 / division_ : 0.0;
        if (segments_.empty()) {
            segments_.push_back({0, 0, msPerTick});
            continue;
        }
        const Segment& last = segments_.back();
        segments_.push_back(
            {static_cast<double>(tick), last.ms + (tick - last.tick) * last.msPerTick, msPerTick});
    }
}

const TempoMap::Segment& TempoMap::SegmentAtTick(double tick) const {
    const auto next = std::upper_bound(segments_.begin() + 1, segments_.end(), tick,
                                       [](double t, const Segment& s) { return t < s.tick; });
    return *(next - 1);
}

double TempoMap::Ms(double tick) const {
    const Segment& segment = SegmentAtTick(tick);
    return segment.ms + (tick - segment.tick) * segment.msPerTick;
}

double TempoMap::TickAt(double ms) const {
    const auto next = std::upper_bound(segments_.begin() + 1, segments_.end(), ms,
                                       [](double m, const Segment& s) { return m < s.ms; });
    const Segment& segment = *(next - 1);
    return segment.msPerTick > 0 ? segment.tick + (ms - segment.ms) / segment.msPerTick
                                 : segment.tick;
}

double TempoMap::SlowestQuarterMs() const {
    const auto slowest = std::max_element(
        segments_.begin(), segments_.end(),
        [](const Segment& a, const Segment& b) { return a.msPerTick < b.msPerTick; });
    return slowest->msPerTick * division_;
}

double TempoMap::QuarterMsAt(double tick) const {
    return SegmentAtTick(tick).msPerTick * division_;
}

} // namespace korrin
