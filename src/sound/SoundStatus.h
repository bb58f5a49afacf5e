#pragma once

#include <string>
#include <vector>

namespace korrin {

// Why the note player sounds, or why it stays silent.
enum class SoundState {
    Starting,      // start() has not finished yet; calls are accepted and stay silent
    Ok,            // a SoundFont is loaded and an audio driver runs
    NoSoundFont,   // no usable General MIDI SoundFont; silent
    NoAudioDevice, // no audio driver could be opened; silent
};

struct SoundStatus {
    SoundState state = SoundState::Starting;
    // One or two English sentences for a user: what is missing and how to fix it; empty when Ok.
    std::string detail;
    std::string soundFont;   // the SoundFont in use (or that was loaded before the driver failed)
    std::string audioDriver; // the FluidSynth audio driver in use
    std::vector<std::string> fluidLog; // FluidSynth's own messages while starting

    bool ok() const { return state == SoundState::Ok; }
};

} // namespace korrin
