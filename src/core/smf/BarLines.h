#pragma once

#include "smf/ZanMidiClass.h"

#include <vector>

namespace korrin {

// Bar lines, in ticks, from the time signatures of track 0 (4/4 until the first one). A
// signature whose bars would be shorter than two of the shortest writable lengths draws no
// lines.
class BarLines {
public:
    BarLines(const ZanMidiClass& file, double msPerTick);

    // The last bar line at or before `tick`.
    double LineAtOrBefore(double tick) const;
    // The first bar line at or after `tick` (infinity when there is none).
    double LineAtOrAfter(double tick) const;
    // The first bar line after `tick` (infinity when there is none).
    double LineAfter(double tick) const;

private:
    struct Meter {
        double startTick;
        double barTicks;
    };
    static constexpr double kEpsilon = 1e-9;

    std::vector<Meter>::const_iterator NextMeter(double tick) const;
    const Meter& MeterAt(double tick) const { return *(NextMeter(tick) - 1); }

    std::vector<Meter> meters_;
};

} // namespace korrin
