#pragma once

namespace korrin {

class StepScheduler;

// Where the note player's sound goes: a synthesizer, an offline renderer, or a test recorder.
// Implementations receive only values already checked by NotePlayer (notes and velocities
// 0-127, programs 0-127).
class NoteOutput {
public:
    virtual ~NoteOutput() = default;
    virtual void noteOn(int note, int velocity) = 0;
    virtual void noteOff(int note) = 0;
    virtual void programChange(int program) = 0;

    // An output that can also perform playback steps at stamped times returns its scheduler;
    // playback then times its notes by it instead of sending them when they are due.
    virtual StepScheduler* stepScheduler() { return nullptr; }
};

} // namespace korrin
