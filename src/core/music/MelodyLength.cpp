/*
 * Sums note durations from index 1, each divided by `speed`; no entries give 0.
 */
#include "music/MelodyLength.h"

namespace korrin {

double MelodyLength::Of(const NoteArrays& notes, double speed) {
    double total = 0.0;
    for (std::size_t i = 1; i <= notes.upperBound(); ++i) {
        total += notes.duration[i] / speed;
    }
    return total;
}

} // namespace korrin
