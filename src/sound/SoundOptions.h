#pragma once

#include <string>

namespace korrin {

struct SoundOptions {
    // A SoundFont file to use instead of searching (SoundFontLocator).
    std::string soundFont;
    // A FluidSynth audio driver to use; empty means $KORRINMUSIC_AUDIO_DRIVER if set, else
    // pulseaudio then alsa.
    std::string audioDriver;
    // The WAV file FluidSynth's "file" driver writes.
    std::string driverFile;
    // Frames per audio period; 0 means a low-latency default (256).
    int periodSize = 0;
    double sampleRate = 44100.0;
};

} // namespace korrin
