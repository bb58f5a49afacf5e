/*
 * Thins a channel's notes to a single voice in one pass over the list. TopVoice has ChordEnd find
 * each group of close onsets and Top pick its note, then either appends that note to the voice or
 * merges it with the last one kept. The notes must come in order of onset, since only neighbours
 * are compared.
 */
#include "smf/VoiceReduction.h"

#include "smf/WritableLengths.h"

namespace korrin {

std::size_t VoiceReduction::ChordEnd(const std::vector<SourceNote>& notes, std::size_t first,
                                     double division) {
    const double gapTicks = division * kChordGap;
    const double spanTicks = division * kChordSpan;
    std::size_t end = first + 1;
    // At division 480 the gap is 45 ticks and the span 120: of onsets 0, 40, 80, 120 and 160 the
    // first four form a chord, and 160 starts the next.
    while (end < notes.size() && notes[end].On() - notes[end - 1].On() <= gapTicks &&
           notes[end].On() - notes[first].On() <= spanTicks) {
        ++end;
    }
    return end;
}

const SourceNote& VoiceReduction::Top(const std::vector<SourceNote>& notes, std::size_t first,
                                      std::size_t end) {
    std::size_t top = first;
    for (std::size_t k = first + 1; k < end; ++k) {
        const bool higher = notes[k].pitch > notes[top].pitch;
        const bool longer =
            notes[k].pitch == notes[top].pitch && notes[k].Length() > notes[top].Length();
        if (higher || longer) {
            top = k;
        }
    }
    return notes[top];
}

void VoiceReduction::TopVoice(std::vector<SourceNote>& notes, double division, double msPerTick,
                              Counts& counts, double mergeBelowMs) {
    std::size_t voiceSize = 0;
    std::size_t i = 0;
    while (i < notes.size()) {
        const std::size_t end = ChordEnd(notes, i, division);
        SourceNote kept = Top(notes, i, end);
        // The ear hears the chord where it begins, however its notes were spread.
        kept.onTick = notes[i].onTick;
        counts.droppedByOneVoice += end - i - 1;
        i = end;
        if (voiceSize > 0 && (kept.On() - notes[voiceSize - 1].On()) * msPerTick < mergeBelowMs) {
            ++counts.merged;
            SourceNote& last = notes[voiceSize - 1];
            if (kept.Length() > last.Length()) {
                // The onset is replaced too, so the next chord's distance is measured from this
                // later note.
                last = kept;
            }
            continue;
        }
        // voiceSize is below i here, so no unread note is overwritten.
        notes[voiceSize++] = kept;
    }
    notes.resize(voiceSize);
}

} // namespace korrin
