#pragma once

#include <cstddef>

namespace korrin {

// What the faithful conversion had to leave out or bend, for the import report.
struct FaithfulImportReport {
    std::size_t notesWritten = 0;           // notes of the file in the string (repeats count once)
    std::size_t notesDroppedByOneVoice = 0; // the lower notes of chords
    std::size_t notesMerged = 0;            // flams and grace notes: onsets too close to write
    std::size_t notesSplitIntoRepeats = 0;  // notes longer than any single writable length
    std::size_t restsWritten = 0;           // rest commands "," (each one a rest entry when parsed)
    std::size_t tempoChangesFollowed = 0;   // tempo events of any track that change the tempo
    double largestOnsetRoundingMs = 0.0;    // heard, at the speed the returned BPM sets
};

} // namespace korrin
