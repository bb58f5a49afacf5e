#pragma once

#include "smf/BarLines.h"
#include "smf/CappedText.h"
#include "smf/ChannelNotes.h"
#include "smf/FaithfulImportReport.h"
#include "smf/RestPlanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korrin {

// Writes one voice as a music string: every onset placed from the file's absolute time, rests
// that take their time, a blank before each bar, pitches in the parser's octave numbering.
class VoiceWriter {
public:
    VoiceWriter(double msPerTick, double noteLen, const BarLines& bars, std::size_t limit,
                FaithfulImportReport& report);

    void Write(const std::vector<SourceNote>& voice);

    bool Cut() const { return text_.Cut(); }
    std::string Take() { return text_.Take(); }

private:
    double Ms(double tick) const { return tick * msPerTick_; }

    void Note(const SourceNote& note, double endTick, double nextTick, bool last);
    std::size_t ChooseNoteLength(double noteMs, double spanMs) const;
    void NoteWithLength(std::uint8_t pitch, std::size_t index);
    void SetLength(std::size_t index);
    void RestUntil(double endTick);
    RestChoice BarRest(double wantedMs);
    void WriteRest(const RestChoice& rest);
    void Rests(std::int64_t count);
    void MarkBar(double tick);
    void OctaveFor(std::uint8_t pitch);

    static constexpr std::int32_t kUnknownOctave = -1;

    double msPerTick_;
    double toleranceMs_; // a 256th note: onsets this close count as on time
    double charCostMs_;  // what one more character of text is worth in note length
    const BarLines& bars_;
    CappedText text_;
    FaithfulImportReport& report_;
    std::int64_t written_ = 0; // ms of notes and rests written so far
    std::int32_t runningMs_ = -1;
    std::int32_t octave_ = kUnknownOctave;
    double markedLine_ = 0;
    std::int64_t lastRestKey_ = -1;
    RestChoice lastRest_;
};

} // namespace korrin
