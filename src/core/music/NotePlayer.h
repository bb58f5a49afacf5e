#pragma once

#include <cstdint>

namespace korrin {

class NoteOutput;

// Sounds single General MIDI notes on one instrument. Every call is accepted; values a
// synthesizer cannot take (notes or velocities outside 0-127, instruments outside 1-128) are
// dropped here so that no output ever sees them. Without an output the player is silent.
class NotePlayer {
public:
    static constexpr int kDefaultInstrument = 1;

    explicit NotePlayer(NoteOutput* output = nullptr);
    virtual ~NotePlayer() = default;
    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    // Velocity above 0 starts `note`; velocity 0 ends it.
    void PlayNote(std::int32_t note, std::int32_t velocity) { Send(output_, note, velocity); }
    // PlayNote's checks for any output, so that notes performed later by a scheduler pass
    // through the same gate.
    static void Send(NoteOutput* output, std::int32_t note, std::int32_t velocity);

    // General MIDI program, 1-based (1 = Acoustic Grand Piano .. 128 = Gunshot).
    int Instrument() const { return instrument_; }
    void SetInstrument(int instrument);

    NoteOutput* output() const { return output_; }
    // Re-sends the current instrument to the new output.
    void setOutput(NoteOutput* output);

private:
    NoteOutput* output_;
    int instrument_ = kDefaultInstrument;
};

} // namespace korrin
