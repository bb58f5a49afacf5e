#pragma once

#include "smf/ZanMidiTrackClass.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korrin {

// What a channel event means for one channel (0-15).
enum class ChannelMessage {
    Other,         // another channel's event, or one that is neither note nor program
    NoteOn,        // note on with a velocity above 0
    SilentNoteOn,  // note on with velocity 0, which ends the note as a note off does
    NoteOff,       // note off
    ProgramChange, // program change
};

// A note of the channel. Kept small, as a track can hold millions: the ticks are the reader's
// own 32-bit positions.
struct SourceNote {
    std::uint32_t onTick = 0;
    std::uint32_t endTick = 0;
    std::uint8_t pitch = 0;
    bool ended = false; // its note off was seen

    double On() const { return onTick; }
    double End() const { return endTick; }
    double Length() const { return End() - On(); }
};

// The notes and the program of one channel of a track.
class ChannelNotes {
public:
    // A channel event (Kind() Channel) read for `channel`; a channel above 15 matches nothing.
    static ChannelMessage Classify(const ZanMidiEventClass& event, std::uint32_t channel);
    // Keeps the decimal text of the first program change seen in `program`.
    static void KeepFirstProgram(const ZanMidiEventClass& event, std::string& program);

    // The channel's notes in onset order, each ended by the first free note off of its pitch;
    // notes never ended last until the track's final event. Positions that run backwards
    // (a 32-bit wrap) are held at the latest one seen, so time never goes back.
    static std::vector<SourceNote> Collect(const ZanMidiTrackClass& track, std::uint32_t channel,
                                           std::string& program);
};

} // namespace korrin
