/*
 * Each call loads the atomic target once and works on that copy, so a concurrent attach() cannot
 * turn it null between test and use.
 */
#include "sound/DeferredNoteOutput.h"

namespace korrin {

void DeferredNoteOutput::attach(NoteOutput* target) {
    target_.store(target);
    const int program = program_.load();
    if (target != nullptr && program >= 0) {
        target->programChange(program);
    }
}

void DeferredNoteOutput::noteOn(int note, int velocity) {
    if (NoteOutput* target = target_.load()) {
        target->noteOn(note, velocity);
    }
}

void DeferredNoteOutput::noteOff(int note) {
    if (NoteOutput* target = target_.load()) {
        target->noteOff(note);
    }
}

void DeferredNoteOutput::programChange(int program) {
    // Stored before the target is loaded, the reverse of attach(), so neither side can miss the
    // other's change.
    program_.store(program);
    if (NoteOutput* target = target_.load()) {
        target->programChange(program);
    }
}

StepScheduler* DeferredNoteOutput::stepScheduler() {
    NoteOutput* target = target_.load();
    return target != nullptr ? target->stepScheduler() : nullptr;
}

} // namespace korrin
