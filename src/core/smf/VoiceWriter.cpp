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
    RestUntil(voice.front().On(), Ms(voice.front().On()), Tolerance(QuarterAt(voice.front().On())));
    // Planned a stretch at a time, each but the last with its end left to the next stretch,
    // so that the plan's memory stays small whatever the voice's length.
    std::size_t i = 0;
    while (i + 1 < voice.size() && !text_.Cut()) {
        const std::size_t end = std::min(i + kPlanStretch, voice.size() - 1);
        std::vector<PlannedNote> notes;
        notes.reserve(end - i);
        for (std::size_t k = i; k < end; ++k) {
            notes.push_back(Planned(voice[k], voice[k + 1].On()));
        }
        const std::vector<PlannedStep> steps = OnsetPlanner::Plan(notes, written_, runningMs_);
        const std::size_t kept =
            end == voice.size() - 1 ? steps.size() : steps.size() - kPlanOverlap;
        for (std::size_t k = 0; k < kept && !text_.Cut(); ++k, ++i) {
            const double nextTick = voice[i + 1].On();
            Note(voice[i], std::min(voice[i].End(), nextTick), nextTick, &steps[k]);
        }
    }
    if (!text_.Cut()) {
        Note(voice.back(), voice.back().End(), voice.back().End(), nullptr);
    }
}

// An onset is heard in time within a 64th note, plus the millisecond the lengths are whole in.
PlannedNote VoiceWriter::Planned(const SourceNote& note, double nextTick) const {
    const double quarterMs = QuarterAt(nextTick);
    return {Ms(std::min(note.End(), nextTick)), Ms(nextTick), Tolerance(quarterMs),
            quarterMs / 16 + 1, QuarterAt(note.On()) / 16};
}

void VoiceWriter::Note(const SourceNote& note, double endTick, double nextTick,
                       const PlannedStep* step) {
    MarkBar(note.On());
    report_.largestOnsetRoundingMs =
        std::max(report_.largestOnsetRoundingMs,
                 std::abs(static_cast<double>(written_) - Ms(note.On())) / speed_);
    ++report_.notesWritten;
    const bool planned = step != nullptr && step->fromMs == written_;
    const double endMs = Ms(endTick);
    if (endMs - static_cast<double>(written_) > kLongest) {
        ++report_.notesSplitIntoRepeats;
    }
    while (endMs - static_cast<double>(written_) > kLongest && !text_.Cut()) {
        NoteWithLength(note.pitch, OnsetPlanner::SplitPiece(endMs - static_cast<double>(written_)));
    }
    const double noteMs = endMs - static_cast<double>(written_);
    const double spanMs = Ms(nextTick) - static_cast<double>(written_);
    const double charCostMs = QuarterAt(note.On()) / 16; // a character is worth a 64th note
    if (step == nullptr) {
        NoteWithLength(note.pitch, ChooseLastLength(noteMs, charCostMs));
        return;
    }
    if (planned) {
        NoteWithLength(note.pitch, step->length);
        RestUntil(nextTick, static_cast<double>(step->nextMs), kExactMs);
        return;
    }
    // Off the plan (a rest split at a bar line could not land where it was planned): this note
    // on its own, and the plan again from the next stretch.
    const double toleranceMs = Tolerance(QuarterAt(nextTick));
    NoteWithLength(note.pitch, ChooseNoteLength(noteMs, spanMs, toleranceMs, charCostMs));
    RestUntil(nextTick, Ms(nextTick), toleranceMs);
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

// Rests from here to `endMs` (the written time at `endTick`), split at the bar lines between
// (a line closer than the shortest length to either end is left for the next note's blank, as
// is one that would leave a last piece no rest can write within `toleranceMs`).
void VoiceWriter::RestUntil(double endTick, double endMs, double toleranceMs) {
    double segmentStartTick = Tick(static_cast<double>(written_));
    while (!text_.Cut()) {
        // Every segment ends later than the one before, so the loop always moves on (the text
        // may stay behind a line by up to the tolerance, when no rest is closer).
        const double line =
            std::max(bars_.LineAtOrAfter(Tick(static_cast<double>(written_) + kShortest)),
                     bars_.LineAfter(segmentStartTick));
        RestChoice rest;
        double segmentEndTick = endTick;
        if (Ms(line) <= endMs - kShortest) {
            rest = BarRest(Ms(line) - static_cast<double>(written_), Tolerance(QuarterAt(line)));
            segmentEndTick = line;
            const double left = endMs - static_cast<double>(written_ + rest.Ms());
            if (std::abs(static_cast<double>(RestPlanner::Choose(left, toleranceMs).Ms()) - left) >
                toleranceMs) {
                segmentEndTick = endTick;
            }
        }
        if (segmentEndTick == endTick) {
            rest = BarRest(endMs - static_cast<double>(written_), toleranceMs);
        }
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
    const std::array<std::size_t, 3> order = OnsetPlanner::PieceOrder(plan, runningMs_);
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
