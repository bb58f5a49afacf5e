#pragma once

#include "music/NoteOutput.h"

#include <atomic>

namespace korrin {

// The note output the editor is built with while the synthesizer still loads in the
// background: silent until attach(), then it forwards every call. The instrument chosen in
// the meantime is handed on at attach(). Notes may arrive from the playback thread.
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
