#include "smf/FaithfulConverter.h"

#include "smf/BarLines.h"
#include "smf/ChannelNotes.h"
#include "smf/ConversionChecks.h"
#include "smf/MidiBytes.h"
#include "smf/VoiceReduction.h"
#include "smf/VoiceWriter.h"

namespace korrin {
namespace {

std::size_t CountTempoChanges(const ZanMidiClass& file) {
    std::size_t changes = 0;
    std::uint32_t current = 0;
    if (file.mTrack.empty()) {
        return 0;
    }
    for (const ZanMidiEventClass& event : file.mTrack.front().mEvent) {
        const std::uint32_t tempo = event.TempoMicroseconds();
        if (tempo == 0) {
            continue;
        }
        changes += current != 0 && tempo != current ? 1 : 0;
        current = tempo;
    }
    return changes;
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
    const double msPerTick = kQuarterNoteMs * noteLen / division;
    auto voice = ChannelNotes::Collect(file.mTrack[trackIndex], static_cast<std::uint32_t>(channel),
                                       result.program);
    VoiceReduction::Counts counts;
    VoiceReduction::TopVoice(voice, division, msPerTick, counts);
    faithful.report.notesDroppedByOneVoice = counts.droppedByOneVoice;
    faithful.report.notesMerged = counts.merged;
    const BarLines bars(file, msPerTick);
    VoiceWriter writer(msPerTick, noteLen, bars, musicLimitBytes, faithful.report);
    writer.Write(voice);
    result.cut = writer.Cut();
    result.music = writer.Take();
    result.bpm = FirstBpm(file) * noteLen;
    faithful.report.tempoChangesIgnored = CountTempoChanges(file);
    return faithful;
}

double FaithfulConverter::FirstBpm(const ZanMidiClass& file) {
    if (file.mTrack.empty()) {
        return KestoMusicConverter::kDefaultBpm;
    }
    for (const ZanMidiEventClass& event : file.mTrack.front().mEvent) {
        const std::uint32_t microsecondsPerQuarter = event.TempoMicroseconds();
        if (microsecondsPerQuarter > 0) {
            return MidiBytes::BpmOfTempo(microsecondsPerQuarter);
        }
    }
    return KestoMusicConverter::kDefaultBpm;
}

} // namespace korrin
