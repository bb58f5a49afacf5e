#include "smf/FaithfulConverter.h"

#include "music/Saturate.h"
#include "smf/CappedText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kTimeSignatureType = 0x58;
constexpr std::uint32_t kLastChannel = 15;
constexpr std::uint8_t kHighestNote = 127;
constexpr double kMicrosecondsPerMinute = 60'000'000.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kShortest = FaithfulConverter::kShortestLengthMs;
constexpr std::int32_t kLongest = FaithfulConverter::kLongestLengthMs;
// Rests up to this long are planned exactly from a table; longer ones start with longest
// lengths.
constexpr std::int32_t kPlannedRestMs = 3 * kLongest;

// ---------------------------------------------------------------------------------------------
// The lengths the notation can write.

struct WritableLength {
    std::int32_t ms = 0;
    std::string text;
};

std::int32_t Brackets(std::string_view text) {
    return static_cast<std::int32_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c == '[' || c == ']'; }));
}

// Every running length one command sets: a digit, maybe dotted, then "[" (÷1.5) or "]" (×1.5)
// once or twice, with the parser's own truncations. Per length the shortest text is kept, and
// of equally short ones the one with fewer brackets ("8." rather than "8]").
std::vector<WritableLength> BuildLengths() {
    constexpr std::array<std::int32_t, 10> kDigitUnits = {6, 96, 48, 32, 24, 19, 16, 13, 12, 10};
    constexpr std::array<std::string_view, 5> kBracketTexts = {"", "[", "]", "[[", "]]"};
    std::vector<WritableLength> all;
    for (std::size_t digit = 0; digit < kDigitUnits.size(); ++digit) {
        const std::int32_t base =
            SaturateToInt32(static_cast<double>(500 * kDigitUnits[digit]) / 32.0);
        for (const bool dotted : {false, true}) {
            for (const std::string_view brackets : kBracketTexts) {
                std::int32_t ms = dotted ? SaturateToInt32(base * 1.5) : base;
                for (const char b : brackets) {
                    ms = SaturateToInt32(b == '[' ? ms / 1.5 : ms * 1.5);
                }
                std::string text(1, static_cast<char>('0' + digit));
                text += dotted ? "." : "";
                text += brackets;
                all.push_back({ms, std::move(text)});
            }
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const WritableLength& a, const WritableLength& b) {
        if (a.ms != b.ms) {
            return a.ms < b.ms;
        }
        if (a.text.size() != b.text.size()) {
            return a.text.size() < b.text.size();
        }
        return Brackets(a.text) < Brackets(b.text);
    });
    all.erase(
        std::unique(all.begin(), all.end(),
                    [](const WritableLength& a, const WritableLength& b) { return a.ms == b.ms; }),
        all.end());
    return all;
}

const std::vector<WritableLength>& Lengths() {
    static const std::vector<WritableLength> lengths = BuildLengths();
    return lengths;
}

// Index of the first length not below `ms` (the table's size when there is none).
std::size_t LengthIndexAtOrAbove(double ms) {
    const auto& lengths = Lengths();
    const auto it = std::lower_bound(
        lengths.begin(), lengths.end(), ms,
        [](const WritableLength& length, double value) { return length.ms < value; });
    return static_cast<std::size_t>(it - lengths.begin());
}

// Index of the last length not above `ms` (0 when there is none).
std::size_t LengthIndexAtOrBelow(double ms) {
    const auto& lengths = Lengths();
    const auto it = std::upper_bound(
        lengths.begin(), lengths.end(), ms,
        [](double value, const WritableLength& length) { return value < length.ms; });
    return it == lengths.begin() ? 0 : static_cast<std::size_t>(it - lengths.begin()) - 1;
}

// ---------------------------------------------------------------------------------------------
// Rests as sums of lengths: for every whole number of milliseconds up to kPlannedRestMs, the
// cheapest way (in characters) to write exactly that much rest, if there is one.

struct RestPlan {
    static constexpr std::uint16_t kUnreachable = std::numeric_limits<std::uint16_t>::max();
    std::uint16_t chars = kUnreachable;
    std::uint8_t pieces = 0;
    std::array<std::uint8_t, 3> length{};
    std::array<std::uint16_t, 3> count{};
};

void Offer(std::vector<RestPlan>& plans, std::size_t sum, const RestPlan& plan) {
    if (sum < plans.size() && plan.chars < plans[sum].chars) {
        plans[sum] = plan;
    }
}

std::vector<RestPlan> BuildRestPlans() {
    const auto& lengths = Lengths();
    std::vector<RestPlan> plans(static_cast<std::size_t>(kPlannedRestMs) + 1);
    plans[0].chars = 0;
    const auto textSize = [&](std::size_t i) { return lengths[i].text.size(); };
    // Many equal rests ("1,,,,") read best; then up to three different ones.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const auto ms = static_cast<std::size_t>(lengths[i].ms);
        for (std::size_t k = 1; k * ms < plans.size(); ++k) {
            RestPlan plan;
            plan.chars = static_cast<std::uint16_t>(textSize(i) + k);
            plan.pieces = 1;
            plan.length[0] = static_cast<std::uint8_t>(i);
            plan.count[0] = static_cast<std::uint16_t>(k);
            Offer(plans, k * ms, plan);
        }
    }
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        for (std::size_t j = i + 1; j < lengths.size(); ++j) {
            const auto sum2 = static_cast<std::size_t>(lengths[i].ms + lengths[j].ms);
            RestPlan two;
            two.chars = static_cast<std::uint16_t>(textSize(i) + textSize(j) + 2);
            two.pieces = 2;
            two.length = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i), 0};
            two.count = {1, 1, 0};
            Offer(plans, sum2, two);
            for (std::size_t k = j + 1; k < lengths.size(); ++k) {
                RestPlan three;
                three.chars =
                    static_cast<std::uint16_t>(textSize(i) + textSize(j) + textSize(k) + 3);
                three.pieces = 3;
                three.length = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(j),
                                static_cast<std::uint8_t>(i)};
                three.count = {1, 1, 1};
                Offer(plans, sum2 + static_cast<std::size_t>(lengths[k].ms), three);
            }
        }
    }
    return plans;
}

const std::vector<RestPlan>& RestPlans() {
    static const std::vector<RestPlan> plans = BuildRestPlans();
    return plans;
}

// A rest of `longest` times the longest length followed by the plan for `plannedMs`.
struct RestChoice {
    std::int64_t longest = 0;
    std::int32_t plannedMs = 0;
    std::int64_t Ms() const { return longest * kLongest + plannedMs; }
    std::int64_t Chars() const {
        const std::int64_t longestChars =
            longest > 0 ? static_cast<std::int64_t>(Lengths().back().text.size()) + longest : 0;
        return longestChars + RestPlans()[static_cast<std::size_t>(plannedMs)].chars;
    }
};

// The rest that ends closest to `wantedMs` from now: within `toleranceMs` the one with the
// fewest characters, else the nearest one (no rest at all being one choice).
RestChoice ChooseRest(double wantedMs, double toleranceMs) {
    RestChoice choice;
    if (!(wantedMs > 0.5)) {
        return choice;
    }
    if (wantedMs > kPlannedRestMs) {
        choice.longest =
            static_cast<std::int64_t>(std::ceil((wantedMs - kPlannedRestMs) / kLongest));
        wantedMs -= static_cast<double>(choice.longest) * kLongest;
    }
    const auto& plans = RestPlans();
    const auto reachable = [&](std::int64_t ms) {
        return ms >= 0 && ms <= kPlannedRestMs &&
               plans[static_cast<std::size_t>(ms)].chars != RestPlan::kUnreachable;
    };
    // Outward from the nearest whole millisecond, so that the first plan of the fewest
    // possible characters (one digit and one ",") ends the search.
    constexpr std::uint16_t kFewestChars = 2;
    const auto nearest = static_cast<std::int64_t>(std::llround(wantedMs));
    std::int64_t best = -1;
    std::uint16_t bestChars = RestPlan::kUnreachable;
    for (std::int64_t step = 0; step <= static_cast<std::int64_t>(toleranceMs) + 1; ++step) {
        for (const std::int64_t ms : {nearest - step, nearest + step}) {
            if (!reachable(ms) || std::abs(static_cast<double>(ms) - wantedMs) > toleranceMs) {
                continue;
            }
            const auto chars = plans[static_cast<std::size_t>(ms)].chars;
            if (chars < bestChars ||
                (chars == bestChars && std::abs(static_cast<double>(ms) - wantedMs) <
                                           std::abs(static_cast<double>(best) - wantedMs))) {
                best = ms;
                bestChars = chars;
            }
        }
        if (bestChars <= kFewestChars) {
            break;
        }
    }
    if (best < 0) {
        // Every sum from the shortest length on is within a few ms of a reachable one.
        best = 0;
        for (std::int64_t step = 0; step <= 2 * kShortest; ++step) {
            if (reachable(nearest - step)) {
                best = nearest - step;
                break;
            }
            if (reachable(nearest + step)) {
                best = nearest + step;
                break;
            }
        }
        if (std::abs(wantedMs) < std::abs(static_cast<double>(best) - wantedMs)) {
            best = 0;
        }
    }
    choice.plannedMs = static_cast<std::int32_t>(best);
    return choice;
}

// ---------------------------------------------------------------------------------------------
// The channel's notes, the one voice taken from them, and the bar lines.

// A note of the channel, and later of the voice. Kept small, as a track can hold millions: the
// ticks are the reader's own 32-bit positions.
struct SourceNote {
    std::uint32_t onTick = 0;
    std::uint32_t endTick = 0;
    std::uint8_t pitch = 0;
    bool ended = false; // its note off was seen

    double On() const { return onTick; }
    double End() const { return endTick; }
    double Length() const { return End() - On(); }
};

bool IsNoteOn(const ZanMidiEventClass& event, std::uint32_t channel) {
    return event.mEvent == kNoteOn + channel && event.mVerosity > 0 && event.mNote <= kHighestNote;
}

// Counted first, so that the notes take exactly their own room and are never copied while
// growing.
std::size_t CountNoteOns(const ZanMidiTrackClass& track, std::uint32_t channel) {
    return static_cast<std::size_t>(
        std::count_if(track.mEvent.begin(), track.mEvent.end(), [&](const ZanMidiEventClass& e) {
            return e.Kind() == 0 && IsNoteOn(e, channel);
        }));
}

// The channel's notes in onset order, each ended by the first free note off of its pitch;
// notes never ended last until the track's final event. Positions that run backwards
// (a 32-bit wrap) are held at the latest one seen, so time never goes back.
std::vector<SourceNote> CollectNotes(const ZanMidiTrackClass& track, std::uint32_t channel,
                                     std::string& program) {
    std::vector<SourceNote> notes;
    if (channel > kLastChannel) {
        return notes;
    }
    notes.reserve(CountNoteOns(track, channel));
    // Per pitch, the notes still sounding, oldest first from firstOpen on. A queue that has
    // been used up starts again from empty, so it holds only notes that overlap.
    std::array<std::vector<std::size_t>, kHighestNote + 1> open;
    std::array<std::size_t, kHighestNote + 1> firstOpen{};
    std::uint32_t now = 0;
    for (const ZanMidiEventClass& event : track.mEvent) {
        now = std::max(now, event.mPosition);
        if (event.Kind() != 0) {
            continue;
        }
        if (event.mEvent == kProgramChange + channel && program.empty()) {
            program = std::to_string(event.mNote);
        }
        const bool on = IsNoteOn(event, channel);
        const bool off = event.mEvent == kNoteOff + channel ||
                         (event.mEvent == kNoteOn + channel && event.mVerosity == 0);
        if ((!on && !off) || event.mNote > kHighestNote) {
            continue;
        }
        auto& pitchOpen = open[event.mNote];
        auto& first = firstOpen[event.mNote];
        if (on) {
            pitchOpen.push_back(notes.size());
            notes.push_back({now, now, event.mNote, false});
        } else if (first < pitchOpen.size()) {
            SourceNote& ended = notes[pitchOpen[first++]];
            ended.endTick = now;
            ended.ended = true;
            if (first == pitchOpen.size()) {
                pitchOpen.clear();
                first = 0;
            }
        }
    }
    for (SourceNote& note : notes) {
        if (!note.ended) {
            note.endTick = now;
        }
    }
    return notes;
}

// One voice by onsets: notes that start within a 64th note of a group's first note form a
// chord, of which the highest is kept. Then onsets closer than the shortest writable length
// merge; the longer note of the two stays (a grace note yields to its main note), the
// earlier one on a tie (every other note of a fast trill stays). The voice takes the place of
// the notes (it is never longer, and each note is read before its place is written).
void TopVoice(std::vector<SourceNote>& notes, double division, double msPerTick,
              FaithfulImportReport& report) {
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
        report.notesDroppedByOneVoice += j - i - 1;
        const SourceNote kept = notes[top];
        i = j;
        if (voiceSize > 0 && (kept.On() - notes[voiceSize - 1].On()) * msPerTick < kShortest) {
            ++report.notesMerged;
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

// Bar lines, in ticks, from the time signatures of track 0 (4/4 until the first one). A
// signature whose bars would be shorter than two of the shortest lengths draws no lines.
class BarLines {
public:
    BarLines(const ZanMidiClass& file, double msPerTick) {
        const double division = file.mDeltatime;
        meters_.push_back({0, division * 4});
        if (file.mTrack.empty()) {
            return;
        }
        double now = 0;
        for (const ZanMidiEventClass& event : file.mTrack.front().mEvent) {
            now = std::max(now, static_cast<double>(event.mPosition));
            const std::string_view data = event.mData();
            if (event.Kind() != 2 || event.mMeta() != kTimeSignatureType || data.size() < 2) {
                continue;
            }
            const auto numerator = static_cast<unsigned char>(data[0]);
            const auto denominatorPower = static_cast<unsigned char>(data[1]);
            if (numerator == 0 || denominatorPower > 10) {
                continue;
            }
            double barTicks = division * 4 * numerator / std::ldexp(1.0, denominatorPower);
            if (barTicks * msPerTick < 2 * kShortest) {
                barTicks = kInfinity;
            }
            if (meters_.back().startTick == now) {
                meters_.back().barTicks = barTicks;
            } else {
                meters_.push_back({now, barTicks});
            }
        }
    }

    // The last bar line at or before `tick`.
    double LineAtOrBefore(double tick) const {
        const Meter& meter = MeterAt(tick);
        if (std::isinf(meter.barTicks)) {
            return meter.startTick;
        }
        const double bars = std::floor((tick - meter.startTick) / meter.barTicks + kEpsilon);
        return meter.startTick + bars * meter.barTicks;
    }

    // The first bar line at or after `tick` (infinity when there is none).
    double LineAtOrAfter(double tick) const {
        const auto next = NextMeter(tick);
        const double nextStart = next == meters_.end() ? kInfinity : next->startTick;
        const Meter& meter = *(next - 1);
        if (std::isinf(meter.barTicks)) {
            return tick <= meter.startTick ? meter.startTick : nextStart;
        }
        const double bars = std::ceil((tick - meter.startTick) / meter.barTicks - kEpsilon);
        return std::min(meter.startTick + bars * meter.barTicks, nextStart);
    }

private:
    struct Meter {
        double startTick;
        double barTicks;
    };
    static constexpr double kEpsilon = 1e-9;

    std::vector<Meter>::const_iterator NextMeter(double tick) const {
        return std::upper_bound(meters_.begin() + 1, meters_.end(), tick,
                                [](double t, const Meter& m) { return t < m.startTick; });
    }
    const Meter& MeterAt(double tick) const { return *(NextMeter(tick) - 1); }

    std::vector<Meter> meters_;
};

// ---------------------------------------------------------------------------------------------
// Writing the voice.

class VoiceWriter {
public:
    VoiceWriter(double msPerTick, double noteLen, const BarLines& bars, std::size_t limit,
                FaithfulImportReport& report)
        : msPerTick_(msPerTick),
          toleranceMs_(4 * FaithfulConverter::kQuarterNoteMs / 256 * noteLen),
          charCostMs_(4 * FaithfulConverter::kQuarterNoteMs / 64 * noteLen), bars_(bars),
          text_(limit), report_(report) {}

    void Write(const std::vector<SourceNote>& voice) {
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

    bool Cut() const { return text_.Cut(); }
    std::string Take() { return text_.Take(); }

private:
    double Ms(double tick) const { return tick * msPerTick_; }

    void Note(const SourceNote& note, double endTick, double nextTick, bool last) {
        MarkBar(note.On());
        report_.largestOnsetRoundingMs =
            std::max(report_.largestOnsetRoundingMs,
                     std::abs(static_cast<double>(written_) - Ms(note.On())));
        ++report_.notesWritten;
        const double endMs = Ms(endTick);
        if (endMs - static_cast<double>(written_) > kLongest) {
            ++report_.notesSplitIntoRepeats;
        }
        while (endMs - static_cast<double>(written_) > kLongest && !text_.Cut()) {
            const double left = endMs - static_cast<double>(written_);
            // Leave the last piece at least half the longest length, never a scrap.
            const double piece = left - kLongest / 2.0;
            NoteWithLength(note.pitch,
                           piece >= kLongest ? Lengths().size() - 1 : LengthIndexAtOrBelow(piece));
        }
        const double noteMs = endMs - static_cast<double>(written_);
        const double spanMs = Ms(nextTick) - static_cast<double>(written_);
        if (last) {
            NoteWithLength(note.pitch, NearestLength(noteMs));
            return;
        }
        NoteWithLength(note.pitch, ChooseNoteLength(noteMs, spanMs));
        RestUntil(nextTick);
    }

    std::size_t NearestLength(double ms) const {
        const auto& lengths = Lengths();
        const std::size_t above = std::min(LengthIndexAtOrAbove(ms), lengths.size() - 1);
        if (above > 0 && ms - lengths[above - 1].ms <= lengths[above].ms - ms) {
            return above - 1;
        }
        return above;
    }

    // The note's length when its next onset is `spanMs` away: the next onset within the
    // tolerance if any choice gets it there, and of those the one whose note is truest to
    // `noteMs` for the fewest characters; else the one nearest the next onset.
    std::size_t ChooseNoteLength(double noteMs, double spanMs) const {
        const auto& lengths = Lengths();
        std::array<std::size_t, 2> centres = {NearestLength(noteMs), NearestLength(spanMs)};
        std::size_t best = centres[0];
        bool bestWithin = false;
        double bestError = kInfinity;
        double bestCost = kInfinity;
        for (const std::size_t centre : centres) {
            const std::size_t from = centre >= 3 ? centre - 3 : 0;
            const std::size_t to = std::min(centre + 3, lengths.size() - 1);
            for (std::size_t i = from; i <= to; ++i) {
                const double restMs = spanMs - lengths[i].ms;
                const RestChoice rest = ChooseRest(restMs, toleranceMs_);
                const double error = std::abs(restMs - static_cast<double>(rest.Ms()));
                const bool within = error <= toleranceMs_;
                const std::int64_t chars =
                    (lengths[i].ms == runningMs_
                         ? 0
                         : static_cast<std::int64_t>(lengths[i].text.size())) +
                    rest.Chars();
                const double cost =
                    std::abs(lengths[i].ms - noteMs) + charCostMs_ * static_cast<double>(chars);
                const bool better =
                    within ? (!bestWithin || cost < bestCost)
                           : (!bestWithin &&
                              (error < bestError || (error == bestError && cost < bestCost)));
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

    // Length, octave, name: the order the default conversion writes them in ("4O3C").
    void NoteWithLength(std::uint8_t pitch, std::size_t index) {
        SetLength(index);
        OctaveFor(pitch);
        text_.Append(kNames[static_cast<std::size_t>(pitch % 12)]);
        written_ += Lengths()[index].ms;
    }

    void SetLength(std::size_t index) {
        const WritableLength& length = Lengths()[index];
        if (length.ms != runningMs_) {
            text_.Append(length.text);
            runningMs_ = length.ms;
        }
    }

    // Rests from here to `endTick`, split at the bar lines between (a line closer than the
    // shortest length to either end is left for the next note's blank).
    void RestUntil(double endTick) {
        const double endMs = Ms(endTick);
        double segmentStartTick = static_cast<double>(written_) / msPerTick_;
        while (!text_.Cut()) {
            double segmentEndTick = endTick;
            // Every segment ends later than the one before, so the loop always moves on.
            const double line = bars_.LineAtOrAfter(
                std::max((static_cast<double>(written_) + kShortest) / msPerTick_,
                         std::nextafter(segmentStartTick, kInfinity)));
            if (Ms(line) <= endMs - kShortest) {
                segmentEndTick = line;
            }
            const RestChoice rest = BarRest(Ms(segmentEndTick) - static_cast<double>(written_));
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
    RestChoice BarRest(double wantedMs) {
        const std::int64_t key = std::llround(wantedMs * 16);
        if (key != lastRestKey_) {
            lastRestKey_ = key;
            lastRest_ = ChooseRest(wantedMs, toleranceMs_);
        }
        return lastRest_;
    }

    void WriteRest(const RestChoice& rest) {
        const auto& lengths = Lengths();
        if (rest.longest > 0) {
            SetLength(lengths.size() - 1);
            Rests(rest.longest);
        }
        if (rest.plannedMs == 0) {
            return;
        }
        const RestPlan& plan = RestPlans()[static_cast<std::size_t>(rest.plannedMs)];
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

    void Rests(std::int64_t count) {
        text_.Append(',', count);
        report_.restsWritten += static_cast<std::size_t>(count);
        written_ += count * runningMs_;
    }

    // A blank before the first note or rest of a new bar.
    void MarkBar(double tick) {
        const double line = bars_.LineAtOrBefore(tick);
        if (line > markedLine_) {
            text_.Append(' ');
            markedLine_ = line;
        }
    }

    // The parser clamps "O" to octaves 0-6 (curOctave 1-7); ">" and "<" reach the rest.
    void OctaveFor(std::uint8_t pitch) {
        const std::int32_t target = pitch / 12;
        if (target == octave_) {
            return;
        }
        constexpr std::int32_t kLow = 1;
        constexpr std::int32_t kHigh = 7;
        if (target >= kLow && target <= kHigh) {
            text_.Append('O');
            text_.Append(static_cast<char>('0' + target - 1));
        } else {
            const bool sameSide =
                octave_ != kUnknownOctave &&
                ((target < kLow && octave_ <= kLow) || (target > kHigh && octave_ >= kHigh));
            if (!sameSide) {
                text_.Append(target < kLow ? "O0" : "O6");
                octave_ = target < kLow ? kLow : kHigh;
            }
            text_.Append(target > octave_ ? '>' : '<', std::abs(target - octave_));
        }
        octave_ = target;
    }

    static constexpr std::array<std::string_view, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                "F#", "G",  "G#", "A",  "A#", "B"};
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
    if (trackIndex >= file.mTrack.size()) {
        result.outcome = KestoMusicResult::Outcome::NoSuchTrack;
        return faithful;
    }
    const ZanMidiTrackClass& track = file.mTrack[trackIndex];
    if (track.mHasMidi == 0) {
        result.outcome = KestoMusicResult::Outcome::NoChannelEvents;
        return faithful;
    }
    // Past kLargestMapping the milliseconds of a long file would leave the integer range.
    if (file.mDeltatime <= 0 || !std::isfinite(noteLen) || noteLen <= 0 ||
        noteLen > kLargestMapping) {
        result.outcome = KestoMusicResult::Outcome::UnusableTiming;
        return faithful;
    }
    const double division = file.mDeltatime;
    const double msPerTick = kQuarterNoteMs * noteLen / division;
    auto voice = CollectNotes(track, static_cast<std::uint32_t>(channel), result.program);
    TopVoice(voice, division, msPerTick, faithful.report);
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
            return kMicrosecondsPerMinute / microsecondsPerQuarter;
        }
    }
    return KestoMusicConverter::kDefaultBpm;
}

} // namespace korrin
