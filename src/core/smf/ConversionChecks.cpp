/*
 * Tests the requested track and the timing values in a fixed order and returns the first failure.
 */
#include "smf/ConversionChecks.h"

#include <cmath>

namespace korrin {

KestoMusicResult::Outcome ConversionChecks::Check(const ZanMidiClass& file, std::size_t trackIndex,
                                                  double noteLen, double largestMapping) {
    using Outcome = KestoMusicResult::Outcome;
    if (trackIndex >= file.mTrack.size()) {
        return Outcome::NoSuchTrack;
    }
    // The index was checked above, so this access stays in range.
    if (file.mTrack[trackIndex].mHasMidi == 0) {
        return Outcome::NoChannelEvents;
    }
    // The finite test also rejects NaN, which would pass both comparisons after it.
    if (file.mDeltatime <= 0 || !std::isfinite(noteLen) || noteLen <= 0 ||
        noteLen > largestMapping) {
        return Outcome::UnusableTiming;
    }
    return Outcome::Converted;
}

} // namespace korrin
