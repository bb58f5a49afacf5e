// Any bytes as a music string: parse it every way the program does, play the result on a
// cursor at a few speeds, write it as a MIDI file that is read back, and transpose part of it.
// Crashes, sanitizer reports, hangs and broken invariants fail.
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"
#include "music/Transposer.h"
#include "smf/SmfWriter.h"
#include "smf/ZanMidiClass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using korrin::MusicBox;
using korrin::NoteArrays;

// Longer inputs only repeat what shorter ones reach; -max_len keeps to this as well.
constexpr std::size_t kMaxInput = 4096;
constexpr float kSpeeds[] = {1.0f, 0.25f, 7.5f};

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

NoteArrays ArraysOf(const MusicBox& box) {
    return NoteArrays{box.Pitch(), box.Velocity(), box.Duration()};
}

bool SameArrays(const MusicBox& a, const MusicBox& b) {
    return a.Pitch() == b.Pitch() && a.Velocity() == b.Velocity() && a.Duration() == b.Duration();
}

// The arrays a streaming scan hands over, with the placeholder in front as the box keeps it.
template <typename Scan> NoteArrays Streamed(Scan scan) {
    NoteArrays notes;
    scan([&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        notes.pitch.push_back(pitch);
        notes.velocity.push_back(velocity);
        notes.duration.push_back(duration);
    });
    return notes;
}

bool SameArrays(const MusicBox& box, const NoteArrays& notes) {
    return box.Pitch() == notes.pitch && box.Velocity() == notes.velocity &&
           box.Duration() == notes.duration;
}

// Every entry's text lies within the input, and the entries' texts follow one another.
void CheckSources(const MusicBox& box, std::size_t textSize) {
    std::size_t previousEnd = 0;
    for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
        const korrin::SourceRange range = box.SourceRangeOf(i);
        Require(range.begin <= range.end && range.end <= textSize);
        if (!range.empty()) {
            Require(range.begin >= previousEnd);
            previousEnd = range.end;
        }
    }
    Require(box.SourceRangeOf(box.EntryCount() + 1).empty());
    const MusicBox::EntrySpan all = box.EntriesFrom(0);
    Require(all.empty() || (all.first >= 1 && all.last <= box.EntryCount()));
    const MusicBox::EntrySpan part = box.EntriesStartingIn(textSize / 3, textSize / 2 + 1);
    Require(part.empty() || (part.first >= 1 && part.last <= box.EntryCount()));
}

// One step per entry and a final one, at times that never go back.
void CheckPlayback(const NoteArrays& notes, float speed) {
    korrin::PlaybackCursor cursor;
    double previous = 0.0;
    std::size_t steps = 0;
    bool finalSeen = false;
    while (const auto step = cursor.Next(notes, speed)) {
        Require(!finalSeen);
        Require(std::isfinite(step->offsetMs) && step->offsetMs >= previous);
        previous = step->offsetMs;
        finalSeen = step->final;
        Require(step->final ? step->entry == 0 : step->entry == steps + 1);
        ++steps;
    }
    Require(finalSeen && cursor.finished() && steps == notes.upperBound() + 1);
}

// The melody as a MIDI file, read back: one track holding every note written.
void CheckWrittenFile(const MusicBox& box) {
    const korrin::SmfWriter::Result written = korrin::SmfWriter::WriteMelody(box, 1.0, 1, "fuzz");
    const std::string& bytes = written.bytes;
    const korrin::ZanMidiClass midi(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Require(midi.mFormat == 0 && midi.mNumTracks == 1 && midi.mTrack.size() == 1);
    const auto& events = midi.mTrack.front().mEvent;
    Require(!events.empty() && events.back().Kind() == korrin::MidiEventKind::Meta &&
            events.back().endoftrack());
    const auto notesOn = std::count_if(events.begin(), events.end(), [](const auto& event) {
        return event.mEvent == 0x90 && event.mVerosity > 0;
    });
    const auto sounding = std::count_if(box.Velocity().begin() + 1, box.Velocity().end(),
                                        [](std::int32_t velocity) { return velocity > 0; });
    Require(static_cast<std::size_t>(notesOn) + written.skippedNotes ==
            static_cast<std::size_t>(sounding));
}

// Part of the text moved by a shift the input picks: the rewrite always reads back as meant
// (Transpose checks that itself and says so in `ok`), and grows the text by a bounded factor.
void CheckTranspose(std::string_view text) {
    const auto semitones = static_cast<std::int32_t>(text.size() % 255) - 127;
    const std::size_t begin = text.size() / 3;
    const korrin::Transposer::Result result =
        korrin::Transposer::Transpose(text, begin, text.size() / 2 + 1, semitones);
    Require(result.ok);
    Require(result.end >= begin && result.end <= result.text.size());
    Require(result.text.size() <= 64 * text.size() + 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    MusicBox box;
    box.ParseLine(text);
    Require(box.EntryCount() <= size);
    MusicBox sourced;
    sourced.setKeepSources(true);
    sourced.ParseLine(text);
    Require(SameArrays(box, sourced));
    CheckSources(sourced, size);
    MusicBox scanner;
    Require(SameArrays(
        box, Streamed([&](const MusicBox::EntrySink& sink) { scanner.ScanLine(text, sink); })));
    Require(scanner.EntryCount() == 0);

    MusicBox tokens;
    tokens.ParseLineX(text);
    Require(tokens.EntryCount() <= size + 1);
    Require(SameArrays(
        tokens, Streamed([&](const MusicBox::EntrySink& sink) { scanner.ScanLineX(text, sink); })));

    const NoteArrays notes = ArraysOf(box);
    for (const float speed : kSpeeds) {
        CheckPlayback(notes, speed);
    }
    CheckWrittenFile(box);
    CheckTranspose(text);
    return 0;
}
