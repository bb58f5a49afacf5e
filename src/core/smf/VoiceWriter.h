#pragma once

#include "smf/BarLines.h"
#include "smf/CappedText.h"
#include "smf/ChannelNotes.h"
#include "smf/FaithfulImportReport.h"
#include "smf/OnsetPlanner.h"
#include "smf/RestPlanner.h"
#include "smf/TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korrin {

// Writes one voice as a music string that, played at `speed`, starts every note at the file's
// real time: onsets are placed from the file's clock (not from the lengths written so far, so
// rounding never adds up), rests take their time, a blank goes before each bar, pitches are in
// the parser's octave numbering. Times below are the string's own milliseconds (real ones
// times the speed) unless named real.
class VoiceWriter {
public:
    VoiceWriter(const TempoMap& clock, double speed, const BarLines& bars, std::size_t limit,
                FaithfulImportReport& report);

    void Write(const std::vector<SourceNote>& voice);

    bool Cut() const { return text_.Cut(); }
    std::string Take() { return text_.Take(); }

private:
    double Ms(double tick) const { return clock_.Ms(tick) * speed_; }
    double Tick(double ms) const { return clock_.TickAt(ms / speed_); }
    double QuarterAt(double tick) const { return clock_.QuarterMsAt(tick) * speed_; }
    // A 128th note: onsets this close count as on time.
    static double Tolerance(double quarterMs) { return quarterMs / 32; }

    // Notes planned together, and the notes at the end of a stretch planned again with the next.
    static constexpr std::size_t kPlanStretch = 2048;
    static constexpr std::size_t kPlanOverlap = 64;
    // A rest that lands on the nearest whole millisecond.
    static constexpr double kExactMs = 0.5;

    PlannedNote Planned(const SourceNote& note, double nextTick) const;
    // `step` is the note's planned step, null for the last note.
    void Note(const SourceNote& note, double endTick, double nextTick, const PlannedStep* step);
    std::size_t ChooseNoteLength(double noteMs, double spanMs, double toleranceMs,
                                 double charCostMs) const;
    std::size_t ChooseLastLength(double noteMs, double charCostMs) const;
    void NoteWithLength(std::uint8_t pitch, std::size_t index);
    void SetLength(std::size_t index);
    void RestUntil(double endTick, double endMs, double toleranceMs);
    RestChoice BarRest(double wantedMs, double toleranceMs);
    void WriteRest(const RestChoice& rest);
    void Rests(std::int64_t count);
    void MarkBar(double tick);
    void OctaveFor(std::uint8_t pitch);

    static constexpr std::int32_t kUnknownOctave = -1;

    const TempoMap& clock_;
    double speed_;
    const BarLines& bars_;
    CappedText text_;
    FaithfulImportReport& report_;
    std::int64_t written_ = 0; // ms of notes and rests written so far
    std::int32_t runningMs_ = -1;
    std::int32_t octave_ = kUnknownOctave;
    double markedLine_ = 0;
    std::int64_t lastRestKey_ = -1;
    double lastRestTolerance_ = 0;
    RestChoice lastRest_;
};

} // namespace korrin
