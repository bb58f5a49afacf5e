#pragma once

#include "music/NoteOutput.h"

#include <atomic>

namespace korrin {

// A note output that accepts every call silently until the sound is ready (attach()), then
// forwards them. The instrument chosen in the meantime is handed on at attach(). The sound
// engine is one until its synthesizer has started, and the GUI builds its editor on one while
// the engine itself is still being made. Notes may arrive from the playback thread.
class DeferredNoteOutput : public NoteOutput {
public:
    // `target` must outlive this object or be detached first (attach(nullptr)).
    void attach(NoteOutput* target);
    NoteOutput* target() const { return target_.load(); }

    void noteOn(int note, int velocity) override;
    void noteOff(int note) override;
    void programChange(int program) override;
    StepScheduler* stepScheduler() override;

private:
    std::atomic<NoteOutput*> target_{nullptr};
    std::atomic<int> program_{-1};
};

} // namespace korrin
