#pragma once

#include <cstdint>

namespace korrin {

// Conversions between the TEMPO value (1-255) of the editor's slider, beats per minute and the
// playback speed divisor. TEMPO to BPM follows an empirical fifth-degree curve; BPM to speed
// goes through the natural logarithm (speed rises by about 1.0 per doubling of BPM).
class TempoCurve {
public:
    static constexpr std::int32_t kMinTempo = 1;
    static constexpr std::int32_t kMaxTempo = 255;
    static constexpr std::int32_t kDefaultTempo = 130; // 144 BPM
    static constexpr double kMinSpeed = 0.1;

    // The curve itself, evaluated exactly as the conversions need it.
    static double BpmAt(double tempo);

    static std::int32_t TempoToBpm(double tempo);
    static double TempoToSpeed(double tempo);
    static double BpmToSpeed(double bpm);
    static std::int32_t BpmToTempo(double bpm);

    // The quarter notes ("4") heard per minute at a playback speed. The BPM of the curve is
    // not this rate: TEMPO 130 reads 144 BPM while its quarter notes come 160 times a minute.
    static double QuarterNotesPerMinute(double speed);
};

} // namespace korrin
