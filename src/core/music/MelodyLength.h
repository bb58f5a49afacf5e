#pragma once

#include "music/PlaybackCursor.h"

namespace korrin {

// How long a melody sounds, and the longest one the exports write: beyond a day of audio a
// WAV or MIDI file only fills the disk (a few bytes of text can ask for years).
class MelodyLength {
public:
    static constexpr double kMaxExportMs = 24.0 * 60 * 60 * 1000;

    // The durations of entries 1..n over `speed`, in ms.
    static double Of(const NoteArrays& notes, double speed);
};

} // namespace korrin
