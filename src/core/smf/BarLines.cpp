/*
 * Builds a list of meters, each a start tick and a bar length, from the first track's time
 * signatures, and computes bar lines from it. The constructor fills the list in rising tick order,
 * which the binary search in NextMeter needs. Bars are counted from their own meter's start, so a
 * signature in mid-bar cuts the running bar short.
 */
#include "smf/BarLines.h"

#include "smf/MidiBytes.h"
#include "smf/WritableLengths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace korrin {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

BarLines::BarLines(const ZanMidiClass& file, double msPerTick) {
    const double division = file.mDeltatime;
    meters_.push_back({0, division * 4});
    if (file.mTrack.empty()) {
        return;
    }
    double now = 0;
    for (const ZanMidiEventClass& event : file.mTrack.front().mEvent) {
        now = std::max(now, static_cast<double>(event.mPosition));
        const std::string_view data = event.mData();
        if (event.Kind() != MidiEventKind::Meta || event.mMeta() != MidiBytes::kTimeSignatureType ||
            data.size() < 2) {
            continue;
        }
        const auto numerator = static_cast<unsigned char>(data[0]);
        const auto denominatorPower = static_cast<unsigned char>(data[1]);
        if (numerator == 0 || denominatorPower > 10) {
            continue;
        }
        // At 480 ticks per quarter, 6/8 (numerator 6, power 3) gives 480 * 4 * 6 / 8 = 1440 ticks.
        double barTicks = division * 4 * numerator / std::ldexp(1.0, denominatorPower);
        if (barTicks * msPerTick < 2 * WritableLengths::kShortestMs) {
            barTicks = kInfinity;
        }
        // A signature at tick 0 replaces the 4/4 default this way, and start ticks stay strictly
        // rising.
        if (meters_.back().startTick == now) {
            meters_.back().barTicks = barTicks;
        } else {
            meters_.push_back({now, barTicks});
        }
    }
}

double BarLines::LineAtOrBefore(double tick) const {
    const Meter& meter = MeterAt(tick);
    if (std::isinf(meter.barTicks)) {
        return meter.startTick;
    }
    // The epsilon keeps a quotient rounded just below a whole number on its line. With 1920-tick
    // bars from 0, tick 4000 gives 2 bars, so 3840.
    const double bars = std::floor((tick - meter.startTick) / meter.barTicks + kEpsilon);
    return meter.startTick + bars * meter.barTicks;
}

double BarLines::LineAtOrAfter(double tick) const {
    const auto next = NextMeter(tick);
    const double nextStart = next == meters_.end() ? kInfinity : next->startTick;
    const Meter& meter = *(next - 1);
    if (std::isinf(meter.barTicks)) {
        return tick <= meter.startTick ? meter.startTick : nextStart;
    }
    // Here tick 4000 gives 3 bars, so 5760, unless a meter starting earlier, say at 4800, supplies
    // the line.
    const double bars = std::ceil((tick - meter.startTick) / meter.barTicks - kEpsilon);
    return std::min(meter.startTick + bars * meter.barTicks, nextStart);
}

double BarLines::LineAfter(double tick) const {
    const auto next = NextMeter(tick);
    const double nextStart = next == meters_.end() ? kInfinity : next->startTick;
    const Meter& meter = *(next - 1);
    if (std::isinf(meter.barTicks)) {
        return nextStart;
    }
    const double bars = std::floor((tick - meter.startTick) / meter.barTicks + kEpsilon) + 1;
    return std::min(meter.startTick + bars * meter.barTicks, nextStart);
}

std::vector<BarLines::Meter>::const_iterator BarLines::NextMeter(double tick) const {
    // The search skips the first meter, so the caller can step back one from the result even for a
    // tick before it.
    return std::upper_bound(meters_.begin() + 1, meters_.end(), tick,
                            [](double t, const Meter& m) { return t < m.startTick; });
}

} // namespace korrin
