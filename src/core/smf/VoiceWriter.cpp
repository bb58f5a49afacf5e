#include "smf/VoiceWriter.h"

#include "music/Notation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace korrin {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kShortest = WritableLengths::kShortestMs;
constexpr std::int32_t kLongest = WritableLengths::kLongestMs;

} // namespace

VoiceWriter::VoiceWriter(const TempoMap& clock, double speed, const BarLines& bars,
                         std::size_t limit, FaithfulImportReport& report)
    : clock_(clock), speed_(speed), bars_(bars), text_(limit), report_(report) {}

void VoiceWriter::Write(const std::vector<SourceNote>& voice) {
    if (voice.empty()) {
        return;
    }
    RestUntil(voice.front().On());
    for (std::size_t i = 0; i < voice.size() && !text_.Cut(); ++i) {
        const SourceNote& note = voice[i];
        const bool last = i + 1 == voice.size();
        const double nextTick = last ? note.End() : voice[i + 1].On();
        Note(note, std::min(note.End(), nextTick), nextTick, last);
    }
}

void VoiceWriter::Note(const SourceNote& note, double endTick, double nextTick, bool last) {
    MarkBar(note.On());
    report_.largestOnsetRoundingMs =
        std::max(report_.largestOnsetRoundingMs,
                 std::abs(static_cast<double>(written_) - Ms(note.On())) / speed_);
    ++report_.notesWritten;
    const double endMs = Ms(endTick);
    if (endMs - static_cast<double>(written_) > kLongest) {
        ++report_.notesSplitIntoRepeats;
    }
    while (endMs - static_cast<double>(written_) > kLongest && !text_.Cut()) {
        const double left = endMs - static_cast<double>(written_);
        // Leave the last piece at least half the longest length, never a scrap.
        const double piece = left - kLongest / 2.0;
        NoteWithLength(note.pitch, piece >= kLongest ? WritableLengths::All().size() - 1
                                                     : WritableLengths::IndexAtOrBelow(piece));
    }
    const double noteMs = endMs - static_cast<double>(written_);
    const double spanMs = Ms(nextTick) - static_cast<double>(written_);
    const double charCostMs = QuarterAt(note.On()) / 16; // a character is worth a 64th note
    if (last) {
        NoteWithLength(note.pitch, ChooseLastLength(noteMs, charCostMs));
        return;
    }
    NoteWithLength(note.pitch,
                   ChooseNoteLength(noteMs, spanMs, Tolerance(QuarterAt(nextTick)), charCostMs));
    RestUntil(nextTick);
}

// The note's length when its next onset is `spanMs` away: the next onset within the
// tolerance if any choice gets it there, and of those the one whose note is truest to
// `noteMs` for the fewest characters; else the one nearest the next onset.
std::size_t VoiceWriter::ChooseNoteLength(double noteMs, double spanMs, double toleranceMs,
                                          double charCostMs) const {
    const auto& lengths = WritableLengths::All();
    std::array<std::size_t, 2> centres = {WritableLengths::Nearest(noteMs),
                                          WritableLengths::Nearest(spanMs)};
    std::size_t best = centres[0];
    bool bestWithin = false;
    double bestError = kInfinity;
    double bestCost = kInfinity;
    for (const std::size_t centre : centres) {
        const std::size_t from = centre >= 3 ? centre - 3 : 0;
        const std::size_t to = std::min(centre + 3, lengths.size() - 1);
        for (std::size_t i = from; i <= to; ++i) {
            const double restMs = spanMs - lengths[i].ms;
            const RestChoice rest = RestPlanner::Choose(restMs, toleranceMs);
            const double error = std::abs(restMs - static_cast<double>(rest.Ms()));
            const bool within = error <= toleranceMs;
            const std::int64_t chars =
                (lengths[i].ms == runningMs_ ? 0
                                             : static_cast<std::int64_t>(lengths[i].text.size())) +
                rest.Chars();
            const double cost =
                std::abs(lengths[i].ms - noteMs) + charCostMs * static_cast<double>(chars);
            const bool better = within ? (!bestWithin || cost < bestCost)
                                       : (!bestWithin && (error < bestError ||
                                                          (error == bestError && cost < bestCost)));
            if (better) {
                best = i;
                bestWithin = within;
                bestError = error;
                bestCost = cost;
            }
        }
    }
    return best;
}

// The last note's length places no onset: the one truest to `noteMs` for the fewest characters.
std::size_t VoiceWriter::ChooseLastLength(double noteMs, double charCostMs) const {
    const auto& lengths = WritableLengths::All();
    const std::size_t centre = WritableLengths::Nearest(noteMs);
    std::size_t best = centre;
    double bestCost = kInfinity;
    for (std::size_t i = centre >= 3 ? centre - 3 : 0;
         i <= std::min(centre + 3, lengths.size() - 1); ++i) {
        const double chars =
            lengths[i].ms == runningMs_ ? 0.0 : static_cast<double>(lengths[i].text.size());
        const double cost = std::abs(lengths[i].ms - noteMs) + charCostMs * chars;
        if (cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

// Length, octave, name: the order the default conversion writes them in ("4O3C").
void VoiceWriter::NoteWithLength(std::uint8_t pitch, std::size_t index) {
    SetLength(index);
    OctaveFor(pitch);
    text_.Append(
        Notation::kNoteNames[static_cast<std::size_t>(pitch % Notation::kSemitonesPerOctave)]);
    written_ += WritableLengths::All()[index].ms;
}

void VoiceWriter::SetLength(std::size_t index) {
    const WritableLength& length = WritableLengths::All()[index];
    if (length.ms != runningMs_) {
        text_.Append(length.text);
        runningMs_ = length.ms;
    }
}

// Rests from here to `endTick`, split at the bar lines between (a line closer than the
// shortest length to either end is left for the next note's blank).
void VoiceWriter::RestUntil(double endTick) {
    const double endMs = Ms(endTick);
    double segmentStartTick = Tick(static_cast<double>(written_));
    while (!text_.Cut()) {
        double segmentEndTick = endTick;
        // Every segment ends later than the one before, so the loop always moves on (the text
        // may stay behind a line by up to the tolerance, when no rest is closer).
        const double line =
            std::max(bars_.LineAtOrAfter(Tick(static_cast<double>(written_) + kShortest)),
                     bars_.LineAfter(segmentStartTick));
        if (Ms(line) <= endMs - kShortest) {
            segmentEndTick = line;
        }
        const RestChoice rest = BarRest(Ms(segmentEndTick) - static_cast<double>(written_),
                                        Tolerance(QuarterAt(segmentEndTick)));
        if (rest.Ms() > 0) {
            MarkBar(segmentStartTick);
            WriteRest(rest);
        }
        if (segmentEndTick >= endTick) {
            return;
        }
        segmentStartTick = segmentEndTick;
    }
}

// Long rests ask for the same whole bar again and again.
RestChoice VoiceWriter::BarRest(double wantedMs, double toleranceMs) {
    const std::int64_t key = std::llround(wantedMs * 16);
    if (key != lastRestKey_ || toleranceMs != lastRestTolerance_) {
        lastRestKey_ = key;
        lastRestTolerance_ = toleranceMs;
        lastRest_ = RestPlanner::Choose(wantedMs, toleranceMs);
    }
    return lastRest_;
}

void VoiceWriter::WriteRest(const RestChoice& rest) {
    const auto& lengths = WritableLengths::All();
    if (rest.longest > 0) {
        SetLength(lengths.size() - 1);
        Rests(rest.longest);
    }
    if (rest.plannedMs == 0) {
        return;
    }
    const RestPlan& plan = RestPlanner::Plans()[static_cast<std::size_t>(rest.plannedMs)];
    // The piece that needs no length command goes first.
    std::array<std::size_t, 3> order = {0, 1, 2};
    for (std::size_t k = 1; k < plan.pieces; ++k) {
        if (lengths[plan.length[k]].ms == runningMs_) {
            std::swap(order[0], order[k]);
        }
    }
    for (std::size_t k = 0; k < plan.pieces; ++k) {
        SetLength(plan.length[order[k]]);
        Rests(plan.count[order[k]]);
    }
}

void VoiceWriter::Rests(std::int64_t count) {
    text_.Append(Notation::kRest, count);
    report_.restsWritten += static_cast<std::size_t>(count);
    written_ += count * runningMs_;
}

// A blank before the first note or rest of a new bar.
void VoiceWriter::MarkBar(double tick) {
    const double line = bars_.LineAtOrBefore(tick);
    if (line > markedLine_) {
        text_.Append(' ');
        markedLine_ = line;
    }
}

// The parser clamps "O" to its lowest and highest octaves; ">" and "<" reach the rest.
void VoiceWriter::OctaveFor(std::uint8_t pitch) {
    const std::int32_t target = pitch / Notation::kSemitonesPerOctave;
    if (target == octave_) {
        return;
    }
    constexpr std::int32_t kLow = Notation::kLowestOctave;
    constexpr std::int32_t kHigh = Notation::kHighestOctave;
    constexpr std::int32_t kOffset = Notation::kOctaveDigitOffset;
    if (target >= kLow && target <= kHigh) {
        text_.Append(Notation::kOctaveCommand);
        text_.Append(static_cast<char>('0' + target - kOffset));
    } else {
        const bool sameSide = octave_ != kUnknownOctave && ((target < kLow && octave_ <= kLow) ||
                                                            (target > kHigh && octave_ >= kHigh));
        if (!sameSide) {
            // One piece, so that a cut never leaves half of it.
            const std::array<char, 2> mark = {
                Notation::kOctaveCommand,
                static_cast<char>('0' + (target < kLow ? kLow : kHigh) - kOffset)};
            text_.Append(std::string_view(mark.data(), mark.size()));
            octave_ = target < kLow ? kLow : kHigh;
        }
        text_.Append(target > octave_ ? Notation::kOctaveUp : Notation::kOctaveDown,
                     std::abs(target - octave_));
    }
    octave_ = target;
}

} // namespace korrin
