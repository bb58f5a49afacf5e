#pragma once

#include "smf/KestoMusicConverter.h"
#include "smf/ZanMidiClass.h"

#include <cstddef>
#include <limits>

namespace korrin {

// What both conversions check before they read a track, in this order.
class ConversionChecks {
public:
    // Converted when track `trackIndex` of `file` can be converted with mapping factor
    // `noteLen`; else NoSuchTrack, NoChannelEvents, or UnusableTiming (division 0, or a
    // mapping factor that is no positive number or above `largestMapping`).
    static KestoMusicResult::Outcome
    Check(const ZanMidiClass& file, std::size_t trackIndex, double noteLen,
          double largestMapping = std::numeric_limits<double>::infinity());
};

} // namespace korrin
