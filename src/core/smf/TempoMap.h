#pragma once

#include "smf/ZanMidiClass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korrin {

// The file's clock: milliseconds from the start for any tick, following the tempo events of
// every track (120 BPM until the first one). Its size follows the number of tempo events.
class TempoMap {
public:
    static constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000; // 120 BPM

    explicit TempoMap(const ZanMidiClass& file);

    // Real milliseconds from the start to `tick`, and back.
    double Ms(double tick) const;
    double TickAt(double ms) const;
    // Milliseconds of a quarter note at `tick`.
    double QuarterMsAt(double tick) const;
    // A quarter note at the file's slowest tempo, in ms.
    double SlowestQuarterMs() const;
    // The tempo in force at the start, in microseconds per quarter note.
    std::uint32_t FirstMicrosecondsPerQuarter() const { return first_; }
    // How often the tempo in force changes after the start.
    std::size_t Changes() const { return segments_.size() - 1; }

private:
    struct Segment {
        double tick;
        double ms;
        double msPerTick;
    };
    const Segment& SegmentAtTick(double tick) const;

    std::vector<Segment> segments_;
    std::uint32_t first_ = kDefaultMicrosecondsPerQuarter;
    double division_;
};

} // namespace korrin
