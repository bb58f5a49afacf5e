#include "smf/FaithfulConverter.h"

#include "smf/BarLines.h"
#include "smf/ChannelNotes.h"
#include "smf/ConversionChecks.h"
#include "smf/ImportTempo.h"
#include "smf/TempoMap.h"
#include "smf/VoiceReduction.h"
#include "smf/VoiceWriter.h"

#include <algorithm>
#include <vector>

namespace korrin {
namespace {

// Two onsets merge when even the shortest writable length would put the second one further off
// than a 128th note (the writer's tolerance) at a quarter of `quarterMs`; closer ones the
// writer still places in time.
double MergeBelowMs(double quarterMs) {
    return WritableLengths::kShortestMs - quarterMs / 32;
}

// Onsets that the tempo map brings too close merge, as the one-voice rule merges them at the
// file's slowest tempo: the longer note stays, the earlier one on a tie. Too close is where
// the shortest lengths from the notes kept so far would put the onset later than a 128th, so
// that lateness never adds up over a run of close notes.
void MergeOnsetsTooClose(std::vector<SourceNote>& voice, const TempoMap& clock, double speed,
                         std::size_t& merged) {
    std::size_t kept = 0;
    double earliestMs = 0;     // as written: where the next kept onset can be at the soonest
    double lastEarliestMs = 0; // the same for the last kept one
    for (std::size_t i = 0; i < voice.size(); ++i) {
        const SourceNote note = voice[i];
        const double onMs = clock.Ms(note.On()) * speed;
        if (kept > 0 && earliestMs - onMs > clock.QuarterMsAt(note.On()) * speed / 32) {
            ++merged;
            if (note.Length() > voice[kept - 1].Length()) {
                voice[kept - 1] = note;
                earliestMs = std::max(lastEarliestMs, onMs) + WritableLengths::kShortestMs;
            }
            continue;
        }
        lastEarliestMs = earliestMs;
        earliestMs = std::max(earliestMs, onMs) + WritableLengths::kShortestMs;
        voice[kept++] = note;
    }
    voice.resize(kept);
}

} // namespace

FaithfulMusicResult FaithfulConverter::Convert(const ZanMidiClass& file, std::size_t trackIndex,
                                               std::int32_t channel, double noteLen,
                                               std::size_t musicLimitBytes) {
    FaithfulMusicResult faithful;
    KestoMusicResult& result = faithful.result;
    // Past kLargestMapping the milliseconds of a long file would leave the integer range.
    result.outcome = ConversionChecks::Check(file, trackIndex, noteLen, kLargestMapping);
    if (result.outcome != KestoMusicResult::Outcome::Converted) {
        return faithful;
    }
    const double division = file.mDeltatime;
    const TempoMap clock(file);
    // The speed at which the file's first quarter note is written as the mapping's quarter
    // ("4" at 1, "2" at 2), as near as the slider's steps allow; the lengths then follow the
    // file's clock at that speed, so the mapping changes the writing, never the heard tempo.
    const double firstQuarterMs = clock.FirstMicrosecondsPerQuarter() / 1000.0;
    const ImportTempoChoice tempo = ImportTempo::Nearest(kQuarterNoteMs * noteLen / firstQuarterMs);
    auto voice = ChannelNotes::Collect(file.mTrack[trackIndex], static_cast<std::uint32_t>(channel),
                                       result.program);
    const double slowestMsPerTick = clock.SlowestQuarterMs() / division * tempo.speed;
    VoiceReduction::Counts counts;
    VoiceReduction::TopVoice(voice, division, slowestMsPerTick, counts,
                             MergeBelowMs(clock.SlowestQuarterMs() * tempo.speed));
    faithful.report.notesDroppedByOneVoice = counts.droppedByOneVoice;
    faithful.report.notesMerged = counts.merged;
    MergeOnsetsTooClose(voice, clock, tempo.speed, faithful.report.notesMerged);
    const BarLines bars(file, slowestMsPerTick);
    VoiceWriter writer(clock, tempo.speed, bars, musicLimitBytes, faithful.report);
    writer.Write(voice);
    result.cut = writer.Cut();
    result.music = writer.Take();
    result.bpm = tempo.bpm;
    faithful.report.tempoChangesFollowed = clock.Changes();
    return faithful;
}

} // namespace korrin
