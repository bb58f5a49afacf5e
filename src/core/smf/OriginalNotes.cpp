/*
 * Turns one channel of one track of a parsed MIDI file into notes timed in milliseconds, and those
 * notes into a sorted list of on and off calls. A FileClock is built from the tempo events of all
 * tracks, the channel's note ons and offs are paired in ticks, and only then is each tick
 * converted through the clock. Because ticks stay whole numbers until that last step, events on
 * one tick get exactly the same time, which the ordering in Calls relies on.
 */
#include "smf/OriginalNotes.h"

#include "smf/ChannelNotes.h"
#include "smf/MidiBytes.h"
#include "smf/SoundingNotes.h"

#include <algorithm>

namespace korrin {
namespace {

constexpr std::uint32_t kDefaultQuarterMicroseconds = 500'000; // 120 BPM
constexpr std::uint32_t kSmpteDivisionBit = 0x8000;
constexpr std::uint32_t kSmpteTicksPerFrameMask = 0xFF;
constexpr double kMicrosecondsPerMs = 1000.0;
constexpr double kSixtyFourthsPerQuarter = 16.0;

// Where the tempo changes, in ticks and in milliseconds.
struct TempoSegment {
    std::uint32_t tick = 0;
    double ms = 0.0;
    std::uint32_t quarterMicroseconds = kDefaultQuarterMicroseconds;
};

// Ticks to milliseconds for a file: by the tempo events of every track for a division in ticks
// per quarter note, or by the frame rate for a time-code division, where tempo means nothing.
class FileClock {
public:
    explicit FileClock(const ZanMidiClass& file) {
        const auto division = static_cast<std::uint32_t>(file.mDeltatime);
        // Division 0xE728, for example, has the top bit set: 0xE7 is -25 as a signed byte, so 25
        // frames of 0x28 = 40 ticks make 1000 ticks a second, or 1 ms a tick. This branch leaves
        // segments_ empty, which is why At has a fallback.
        if ((division & kSmpteDivisionBit) != 0) {
            // The high byte is the negated frame rate (29 standing for 29.97), the low one
            // the ticks of a frame.
            const auto frames = -static_cast<std::int8_t>(static_cast<std::uint8_t>(division >> 8));
            const double rate = frames == 29 ? 29.97 : static_cast<double>(frames);
            const double ticksPerSecond =
                rate * static_cast<double>(division & kSmpteTicksPerFrameMask);
            fixedMsPerTick_ = ticksPerSecond > 0.0 ? 1000.0 / ticksPerSecond : 0.0;
            usable_ = ticksPerSecond > 0.0;
            return;
        }
        ticksPerQuarter_ = static_cast<double>(division);
        usable_ = division > 0;
        CollectTempos(file);
    }

    // Must be checked before any time is asked for: a division of zero would become the divisor in
    // Span.
    bool usable() const { return usable_; }

    // The start of the tempo segment the tick falls in, plus the ticks since then at that tempo.
    // At 480 ticks a quarter and 120 BPM, tick 960 is 960 * 500000 / 1000 / 480 = 1000 ms.
    double Ms(std::uint32_t tick) const { return At(tick).ms + Span(At(tick), tick); }
    // With a time-code division the default quarter stands in for a tempo: 500000 / 1000 / 16 =
    // 31.25 ms.
    double SixtyFourthMs(std::uint32_t tick) const {
        if (fixedMsPerTick_ > 0.0) {
            return kDefaultQuarterMicroseconds / kMicrosecondsPerMs / kSixtyFourthsPerQuarter;
        }
        return At(tick).quarterMicroseconds / kMicrosecondsPerMs / kSixtyFourthsPerQuarter;
    }

private:
    void CollectTempos(const ZanMidiClass& file) {
        std::vector<TempoSegment> changes;
        for (const ZanMidiTrackClass& track : file.mTrack) {
            // Each track counts from tick 0 again, and the running maximum holds back a position
            // that steps backwards. CollectTickNotes does the same, so notes and tempo changes
            // stay on one time line.
            std::uint32_t now = 0;
            for (const ZanMidiEventClass& event : track.mEvent) {
                now = std::max(now, event.mPosition);
                // A tempo of zero would make every later tick last no time, so such an event is
                // passed over and the tempo before it stays in force.
                if (event.Kind() == MidiEventKind::Meta && event.mMeta() == MidiBytes::kTempoType &&
                    event.TempoMicroseconds() > 0) {
                    changes.push_back({now, 0.0, event.TempoMicroseconds()});
                }
            }
        }
        // Of changes at one tick the last read wins: tracks in order, events in order.
        std::stable_sort(
            changes.begin(), changes.end(),
            [](const TempoSegment& a, const TempoSegment& b) { return a.tick < b.tick; });
        segments_.push_back({});
        for (const TempoSegment& change : changes) {
            TempoSegment next = change;
            // Each start time builds on the segment before, so the changes have to be sorted by
            // now. For a change on the same tick the span is zero: the replacement keeps the start
            // time and alters only the tempo.
            next.ms = segments_.back().ms + Span(segments_.back(), change.tick);
            if (segments_.back().tick == change.tick) {
                segments_.back() = next;
            } else {
                segments_.push_back(next);
            }
        }
    }

    const TempoSegment& At(std::uint32_t tick) const {
        if (segments_.empty()) {
            return kFixed;
        }
        // The first segment starts at tick 0, so the search never returns begin() and stepping
        // back one is valid.
        const auto after =
            std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::uint32_t t, const TempoSegment& s) { return t < s.tick; });
        return *std::prev(after);
    }
    double Span(const TempoSegment& from, std::uint32_t tick) const {
        // Unsigned subtraction: `from` must not start after `tick`, or the difference wraps to a
        // huge span.
        const double ticks = static_cast<double>(tick - from.tick);
        if (fixedMsPerTick_ > 0.0) {
            return ticks * fixedMsPerTick_;
        }
        return ticks * from.quarterMicroseconds / kMicrosecondsPerMs / ticksPerQuarter_;
    }

    static constexpr TempoSegment kFixed{};
    std::vector<TempoSegment> segments_;
    double ticksPerQuarter_ = 1.0;
    double fixedMsPerTick_ = 0.0;
    bool usable_ = false;
};

struct TickNote {
    std::uint32_t onTick = 0;
    std::uint32_t offTick = 0;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;
    bool ended = false;
};

// The channel's notes in ticks, paired as the converters pair them.
std::vector<TickNote> CollectTickNotes(const ZanMidiTrackClass& track, std::uint32_t channel,
                                       std::optional<int>& program) {
    std::vector<TickNote> notes;
    SoundingNotes sounding;
    std::uint32_t now = 0;
    for (const ZanMidiEventClass& event : track.mEvent) {
        now = std::max(now, event.mPosition);
        if (event.Kind() != MidiEventKind::Channel) {
            continue;
        }
        const ChannelMessage message = ChannelNotes::Classify(event, channel);
        if (message == ChannelMessage::ProgramChange) {
            // The first valid program wins; one with an out-of-range value is skipped and leaves
            // room for a later one.
            if (!program && event.mNote <= MidiBytes::kHighestDataValue) {
                program = event.mNote;
            }
            continue;
        }
        if (message == ChannelMessage::Other || event.mNote > MidiBytes::kHighestDataValue) {
            continue;
        }
        if (message == ChannelMessage::NoteOn) {
            // notes.size() is the index the note gets from the push_back below, so this has to run
            // before it.
            sounding.Start(event.mNote, notes.size());
            const auto velocity =
                std::min<std::uint8_t>(event.mVerosity, MidiBytes::kHighestDataValue);
            notes.push_back({now, now, event.mNote, velocity, false});
        } else if (const auto ended = sounding.End(event.mNote)) {
            notes[*ended].offTick = now;
            notes[*ended].ended = true;
        }
    }
    // By now `now` is the latest position of any event in the track, not just of this channel.
    for (TickNote& note : notes) {
        if (!note.ended) {
            note.offTick = now;
        }
    }
    return notes;
}

} // namespace

OriginalNotes OriginalNotes::Of(const ZanMidiClass& file, std::size_t track, std::int32_t channel) {
    OriginalNotes out;
    if (track >= file.mTrack.size() || channel < 0 ||
        static_cast<std::uint32_t>(channel) > MidiBytes::kLastChannel) {
        return out;
    }
    const FileClock clock(file);
    std::vector<TickNote> ticks =
        CollectTickNotes(file.mTrack[track], static_cast<std::uint32_t>(channel), out.program_);
    // The program has already been stored in `out`, so it is returned even when the file's notes
    // cannot be timed.
    if (!clock.usable()) {
        return out;
    }
    out.notes_.reserve(ticks.size());
    for (const TickNote& note : ticks) {
        const OriginalNote timed{clock.Ms(note.onTick), clock.Ms(note.offTick),
                                 clock.SixtyFourthMs(note.onTick), note.pitch, note.velocity};
        // A long early note can outlast later ones, so the largest end is kept rather than the
        // last note's.
        out.endMs_ = std::max(out.endMs_, timed.offMs);
        out.notes_.push_back(timed);
    }
    return out;
}

std::vector<TimedNoteCall> OriginalNotes::Calls() const {
    // Sorted by time, then: ends of notes begun earlier, starts, ends of notes of no length;
    // within each, the notes' order.
    struct Keyed {
        double atMs;
        int order;
        TimedNoteCall call;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(notes_.size() * 2);
    for (const OriginalNote& note : notes_) {
        // If a note ends at 500 ms and another starts there, the end (order 0) goes before the
        // start (order 1). A note that both starts and ends at 500 ms gets orders 1 and 2, so it
        // is not ended before it sounds.
        keyed.push_back({note.onMs, 1, {note.onMs, {note.pitch, note.velocity}}});
        keyed.push_back(
            {note.offMs, note.offMs > note.onMs ? 0 : 2, {note.offMs, {note.pitch, 0}}});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
    });
    std::vector<TimedNoteCall> calls;
    calls.reserve(keyed.size());
    for (const Keyed& k : keyed) {
        calls.push_back(k.call);
    }
    return calls;
}

} // namespace korrin
