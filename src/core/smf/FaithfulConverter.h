#pragma once

#include "music/Notation.h"
#include "smf/FaithfulImportReport.h"
#include "smf/KestoMusicConverter.h"
#include "smf/WritableLengths.h"
#include "smf/ZanMidiClass.h"

#include <cstddef>
#include <cstdint>

namespace korrin {

// The faithful conversion's result: the same fields as the default conversion (outcome, music,
// BPM, program text, cut; includeZero stays false) and the report.
struct FaithfulMusicResult {
    KestoMusicResult result;
    FaithfulImportReport report;
};

// Turns one track and channel into a music string that sounds, through MusicBox::ParseLine and
// at the speed the editor sets from the returned BPM, as the file does: one voice (the top
// note of every chord), every onset at the file's real time (following its tempo changes in
// any track), rests that take their time, and pitches in the parser's own octave numbering
// (MIDI 60 is "O4C"). Lengths are digits with dots and "[" / "]", so triplets, 32nds and swing
// survive. A blank separates bars.
class FaithfulConverter {
public:
    static constexpr std::size_t kMusicLimitBytes = KestoMusicConverter::kMusicLimitBytes;
    // "0[[": nothing shorter can be written, so onsets too close for it merge.
    static constexpr std::int32_t kShortestLengthMs = WritableLengths::kShortestMs;
    // "1.]]": longer notes are written as repeated notes.
    static constexpr std::int32_t kLongestLengthMs = WritableLengths::kLongestMs;
    // The parser's time scale: a quarter note ("4") is 375 ms at speed 1.0.
    static constexpr double kQuarterNoteMs = Notation::DigitMs(4);
    // Mapping factors above this are unusable timing (the editor offers 1, 2 and 4).
    static constexpr double kLargestMapping = 1024.0;

    // A pure function of its arguments, linear in the track's events and the output size.
    // `channel` is 0-15 (anything else matches no event); `noteLen` is the mapping factor 1, 2
    // or 4: a quarter note at the file's first tempo is written as about noteLen × 375 ms, and
    // the BPM is the one that sets the editor's TEMPO to the speed this takes (as near as its
    // steps allow), so that the string plays at the file's own speed whatever the mapping.
    // Outcomes as the default conversion: NoSuchTrack,
    // NoChannelEvents, UnusableTiming (division 0, or a mapping factor that is no positive
    // number or above kLargestMapping).
    static FaithfulMusicResult Convert(const ZanMidiClass& file, std::size_t trackIndex,
                                       std::int32_t channel, double noteLen,
                                       std::size_t musicLimitBytes = kMusicLimitBytes);
};

} // namespace korrin
