/*
 * Pairs the note-ons and note-offs of one channel into notes with start and end ticks. Collect
 * sizes the list, then walks the events once while SoundingNotes maps a pitch to the index of its
 * note in that list. Whatever is still open after the walk is closed at the last tick reached.
 */
#include "smf/ChannelNotes.h"

#include "smf/MidiBytes.h"
#include "smf/SoundingNotes.h"

#include <algorithm>

namespace korrin {
namespace {

constexpr std::uint8_t kHighestNote = MidiBytes::kHighestDataValue;

bool IsNoteOn(const ZanMidiEventClass& event, std::uint32_t channel) {
    return ChannelNotes::Classify(event, channel) == ChannelMessage::NoteOn &&
           event.mNote <= kHighestNote;
}

// Counted first, so that the notes take exactly their own room and are never copied while
// growing.
std::size_t CountNoteOns(const ZanMidiTrackClass& track, std::uint32_t channel) {
    return static_cast<std::size_t>(
        std::count_if(track.mEvent.begin(), track.mEvent.end(), [&](const ZanMidiEventClass& e) {
            // Classify compares the status byte alone, so the event kind is tested first. The
            // conditions must match those in Collect for the reserved room to fit.
            return e.Kind() == MidiEventKind::Channel && IsNoteOn(e, channel);
        }));
}

} // namespace

ChannelMessage ChannelNotes::Classify(const ZanMidiEventClass& event, std::uint32_t channel) {
    if (channel > MidiBytes::kLastChannel) {
        return ChannelMessage::Other;
    }
    if (event.mEvent == MidiBytes::kNoteOff + channel) {
        return ChannelMessage::NoteOff;
    }
    if (event.mEvent == MidiBytes::kNoteOn + channel) {
        return event.mVerosity > 0 ? ChannelMessage::NoteOn : ChannelMessage::SilentNoteOn;
    }
    if (event.mEvent == MidiBytes::kProgramChange + channel) {
        return ChannelMessage::ProgramChange;
    }
    return ChannelMessage::Other;
}

void ChannelNotes::KeepFirstProgram(const ZanMidiEventClass& event, std::string& program) {
    // An empty string means no program has been seen yet, so text the caller passes in already
    // filled is kept.
    if (program.empty()) {
        program = std::to_string(event.mNote);
    }
}

std::vector<SourceNote> ChannelNotes::Collect(const ZanMidiTrackClass& track, std::uint32_t channel,
                                              std::string& program) {
    std::vector<SourceNote> notes;
    if (channel > MidiBytes::kLastChannel) {
        return notes;
    }
    notes.reserve(CountNoteOns(track, channel));
    SoundingNotes sounding;
    std::uint32_t now = 0;
    for (const ZanMidiEventClass& event : track.mEvent) {
        // Time advances before other events are skipped, so a meta event after the last note still
        // extends the notes left open.
        now = std::max(now, event.mPosition);
        if (event.Kind() != MidiEventKind::Channel) {
            continue;
        }
        const ChannelMessage message = Classify(event, channel);
        if (message == ChannelMessage::ProgramChange) {
            KeepFirstProgram(event, program);
        }
        const bool on = message == ChannelMessage::NoteOn;
        const bool off =
            message == ChannelMessage::NoteOff || message == ChannelMessage::SilentNoteOn;
        if ((!on && !off) || event.mNote > kHighestNote) {
            continue;
        }
        if (on) {
            // The size before the push is the index the new note is about to get, so Start has to
            // come first. Indices are stored because they stay valid however the list is held.
            sounding.Start(event.mNote, notes.size());
            // The end tick is provisional until a note-off or the closing loop sets it.
            notes.push_back({now, now, event.mNote, false});
        } else if (const auto ended = sounding.End(event.mNote)) {
            notes[*ended].endTick = now;
            notes[*ended].ended = true;
        }
    }
    for (SourceNote& note : notes) {
        if (!note.ended) {
            note.endTick = now;
        }
    }
    return notes;
}

} // namespace korrin
