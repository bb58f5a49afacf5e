#pragma once

#include "music/NoteSequencePlayback.h"
#include "smf/ZanMidiClass.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korrin {

// A note of the file as it sounds: its times in milliseconds on the file's tempo map.
struct OriginalNote {
    double onMs = 0.0;
    double offMs = 0.0;
    // A sixty-fourth note at the tempo in force at the onset.
    double sixtyFourthMs = 0.0;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;
};

// The notes of one channel of one track as the file plays them: every note, chords and
// overlaps included, timed by the tempo events of all tracks (120 BPM until the first), and
// the channel's first program change. A note is ended by the first note off (or note on of
// velocity 0) of its pitch that no earlier note took; a note never ended lasts until the
// track's last event.
class OriginalNotes {
public:
    static OriginalNotes Of(const ZanMidiClass& file, std::size_t track, std::int32_t channel);

    // In onset order; notes of one onset in the file's order.
    const std::vector<OriginalNote>& notes() const { return notes_; }
    // The program change (0-127) of the channel, if it has one.
    std::optional<int> program() const { return program_; }
    // When the last note ends.
    double endMs() const { return endMs_; }

    // The note on and note off calls that sound the notes as the file does, in time order.
    // At one instant the notes that end go first, so a note repeated at once starts anew, but
    // a note of no length is started before it is ended.
    std::vector<TimedNoteCall> Calls() const;

private:
    std::vector<OriginalNote> notes_;
    std::optional<int> program_;
    double endMs_ = 0.0;
};

} // namespace korrin
