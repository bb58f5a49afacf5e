#include "smf/VoiceReduction.h"

#include "smf/WritableLengths.h"

namespace korrin {

void VoiceReduction::TopVoice(std::vector<SourceNote>& notes, double division, double msPerTick,
                              Counts& counts) {
    std::size_t voiceSize = 0;
    const double chordTicks = division / 16.0;
    std::size_t i = 0;
    while (i < notes.size()) {
        const double groupStart = notes[i].On();
        std::size_t top = i;
        std::size_t j = i + 1;
        for (; j < notes.size() && notes[j].On() - groupStart < chordTicks; ++j) {
            if (notes[j].pitch > notes[top].pitch) {
                top = j;
            }
        }
        counts.droppedByOneVoice += j - i - 1;
        const SourceNote kept = notes[top];
        i = j;
        if (voiceSize > 0 &&
            (kept.On() - notes[voiceSize - 1].On()) * msPerTick < WritableLengths::kShortestMs) {
            ++counts.merged;
            SourceNote& last = notes[voiceSize - 1];
            if (kept.Length() > last.Length()) {
                last = kept;
            }
            continue;
        }
        notes[voiceSize++] = kept;
    }
    notes.resize(voiceSize);
}

} // namespace korrin
