#pragma once

#include <cstdint>

namespace korrin {

// A TEMPO value of the editor's slider, a BPM that an import result can carry to set the
// slider there, and the speed a playback then runs at.
struct ImportTempoChoice {
    std::int32_t tempo = 0;
    double bpm = 0.0;
    double speed = 0.0;
};

// What the editor makes of an import result's BPM: the BPM text read back as a number, the
// TEMPO the slider takes from it through the tempo curve, the speed the curve gives that TEMPO,
// written into the speed field and read back in single precision when a playback starts.
class ImportTempo {
public:
    // The speed a playback runs at after the editor has taken `bpm` from an import result.
    static double HeardSpeed(double bpm);

    // Of the speeds the slider can reach through a BPM, the one nearest `wantedSpeed` (by
    // ratio), with the BPM that reaches it; a whole-number BPM where one does.
    static ImportTempoChoice Nearest(double wantedSpeed);
};

} // namespace korrin
