#pragma once

#include <string>

namespace korrin {

struct SoundOptions {
    // The audio buffer: kPeriods periods of periodSize frames each. FluidSynth accepts period
    // sizes from kMinPeriodSize to kMaxPeriodSize.
    static constexpr int kPeriods = 2;
    static constexpr int kDefaultPeriodSize = 256;
    static constexpr int kMinPeriodSize = 64;
    static constexpr int kMaxPeriodSize = 8192;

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
