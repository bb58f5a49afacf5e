/*
 * Gates single notes and program changes by range before they reach the output, and remembers the
 * instrument so that an output attached later can be told of it.
 */
#include "music/NotePlayer.h"

#include "music/NoteOutput.h"

namespace korrin {
namespace {

constexpr int kMidiMax = 127;

bool IsMidiValue(std::int32_t value) {
    return value >= 0 && value <= kMidiMax;
}

} // namespace

NotePlayer::NotePlayer(NoteOutput* output) : output_(output) {}

void NotePlayer::Send(NoteOutput* output, std::int32_t note, std::int32_t velocity) {
    if (output == nullptr || !IsMidiValue(note) || !IsMidiValue(velocity)) {
        return;
    }
    if (velocity == 0) {
        output->noteOff(note);
    } else {
        output->noteOn(note, velocity);
    }
}

void NotePlayer::SetInstrument(int instrument) {
    if (instrument < 1 || instrument > kMidiMax + 1) {
        return;
    }
    // Kept even with no output, for setOutput to send later; programs go out 0-based, so
    // instrument 1 is sent as program 0.
    instrument_ = instrument;
    if (output_ != nullptr) {
        output_->programChange(instrument_ - 1);
    }
}

void NotePlayer::setOutput(NoteOutput* output) {
    output_ = output;
    if (output_ != nullptr) {
        output_->programChange(instrument_ - 1);
    }
}

} // namespace korrin
