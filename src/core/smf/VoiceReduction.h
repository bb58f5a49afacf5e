#pragma once

#include "smf/ChannelNotes.h"
#include "smf/WritableLengths.h"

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

    // Onsets that follow each other within kChordGap quarters, all within kChordSpan quarters
    // of the first, are one chord: a strum, a humanized or a rolled chord, while a run of 32nd
    // notes stays apart. The chord's highest note (of equal highest, the longest) is kept,
    // moved to the chord's first onset and ending at its own end. Then onsets closer than
    // `mergeBelowMs` merge; the longer note of the two stays (a grace note yields to
    // its main note), the earlier one on a tie (every other note of a fast trill stays). The
    // voice takes the place of the notes (it is never longer, and each note is read before its
    // place is written).
    static void TopVoice(std::vector<SourceNote>& notes, double division, double msPerTick,
                         Counts& counts, double mergeBelowMs = WritableLengths::kShortestMs);

    static constexpr double kChordGap = 3.0 / 32.0; // three quarters of a 32nd note
    static constexpr double kChordSpan = 1.0 / 4.0; // a sixteenth note

private:
    // Index past the last note of the chord that starts at `first`.
    static std::size_t ChordEnd(const std::vector<SourceNote>& notes, std::size_t first,
                                double division);
    // The note a chord's melody takes its pitch and end from.
    static const SourceNote& Top(const std::vector<SourceNote>& notes, std::size_t first,
                                 std::size_t end);
};

} // namespace korrin
