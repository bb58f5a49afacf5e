#pragma once

#include "smf/ChannelNotes.h"

#include <cstddef>
#include <vector>

namespace korrin {

// One voice from a channel's notes, as the notation plays one note at a time.
class VoiceReduction {
public:
    struct Counts {
        std::size_t droppedByOneVoice = 0; // the lower notes of chords
        std::size_t merged = 0;            // onsets too close to write
    };

    // Notes that start within a 64th note of a group's first note form a chord, of which the
    // highest is kept. Then onsets closer than the shortest writable length merge; the longer
    // note of the two stays (a grace note yields to its main note), the earlier one on a tie
    // (every other note of a fast trill stays). The voice takes the place of the notes (it is
    // never longer, and each note is read before its place is written).
    static void TopVoice(std::vector<SourceNote>& notes, double division, double msPerTick,
                         Counts& counts);
};

} // namespace korrin
