#pragma once

namespace korrin {

// Where the note player's sound goes: a synthesizer, an offline renderer, or a test recorder.
// Implementations receive only values already checked by NotePlayer (notes and velocities
// 0-127, programs 0-127).
class NoteOutput {
public:
    virtual ~NoteOutput() = default;
    virtual void noteOn(int note, int velocity) = 0;
    virtual void noteOff(int note) = 0;
    virtual void programChange(int program) = 0;
};

} // namespace korrin
