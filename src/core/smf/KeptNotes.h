#pragma once

#include "smf/OriginalNotes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace korrin {

// A note of a music string, placed in milliseconds at its BPM.
struct ConvertedNote {
    double onMs = 0.0;
    double offMs = 0.0;
    std::uint8_t pitch = 0;
};

// Which notes of the file a conversion kept.
class KeptNotes {
public:
    // The notes `music` plays, read as the editor reads it, timed at `bpm` quarter notes a
    // minute as a musician would play them (the editor's own speed follows a curve of its
    // TEMPO value, not the BPM itself, so it would drift off the file's time). A BPM that is
    // not above 0 counts as 120.
    static std::vector<ConvertedNote> OfMusic(std::string_view music, double bpm);

    // The notes `music` plays in the editor at `speed`, timed exactly as playback times them
    // (each parsed length over the speed, whole-millisecond truncations included): the heard
    // time, which is the file's time for a conversion written for that speed. A speed that is
    // not above 0 counts as 1.
    static std::vector<ConvertedNote> AsHeard(std::string_view music, double speed);

    // For each original note, whether a converted note of its pitch starts within a
    // sixty-fourth note (at the tempo of the original's onset) of it. Each converted note
    // answers for one original note at most: the nearest one not taken yet. A conversion that
    // writes its octaves apart from the editor's reading gives that gap as `semitones`, which
    // a converted note's pitch is read with.
    static std::vector<bool> Match(const std::vector<OriginalNote>& original,
                                   const std::vector<ConvertedNote>& converted, int semitones = 0);
};

} // namespace korrin
