#include "music/TempoCurve.h"

#include "music/Notation.h"
#include "music/Saturate.h"

#include <cmath>

namespace korrin {

double TempoCurve::BpmAt(double t) {
    // Powers by repeated multiplication and the sum from the highest power down: the BPM
    // display and the BPM-to-TEMPO search depend on these exact roundings.
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    return 1.82e-8 * t5 - 9.23e-6 * t4 + 0.00171 * t3 - 0.1361 * t2 + 4.83 * t + 20.69;
}

std::int32_t TempoCurve::TempoToBpm(double tempo) {
    const double bpm = BpmAt(tempo);
    if (bpm < 1.0) {
        return 1;
    }
    return SaturateToInt32(std::floor(bpm));
}

double TempoCurve::TempoToSpeed(double tempo) {
    return BpmToSpeed(TempoToBpm(tempo));
}

double TempoCurve::BpmToSpeed(double bpm) {
    const double speed = 1.4439 * std::log(bpm) - 6.1789;
    return speed < kMinSpeed ? kMinSpeed : speed;
}

std::int32_t TempoCurve::BpmToTempo(double bpm) {
    for (std::int32_t i = 0; i < kMaxTempo; ++i) {
        const double low = BpmAt(i);
        const double high = SaturateToInt32(BpmAt(i + 1));
        if (low <= bpm && bpm <= high) {
            return i + 1;
        }
        if (i == 0 && bpm < low) {
            return kMinTempo;
        }
        if (i == kMaxTempo - 1 && bpm > high) {
            return kMaxTempo;
        }
    }
    // A BPM with a fraction can fall between the whole-number top of one step and the start
    // of the next (83.5 BPM, say); it belongs to the step whose curve interval holds it.
    for (std::int32_t i = 0; i < kMaxTempo; ++i) {
        if (BpmAt(i) <= bpm && bpm < BpmAt(i + 1)) {
            return i + 1;
        }
    }
    return kDefaultTempo;
}

double TempoCurve::QuarterNotesPerMinute(double speed) {
    constexpr std::size_t kQuarterDigit = 4;
    constexpr double kMsPerMinute = 60000.0;
    // Playback divides every duration by the speed.
    return kMsPerMinute * speed / Notation::DigitMs(kQuarterDigit);
}

} // namespace korrin
