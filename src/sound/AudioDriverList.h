#pragma once

#include <string>
#include <vector>

namespace korrin {

// The audio drivers this FluidSynth was built with ("alsa", "pulseaudio", ...), as its
// "audio.driver" setting lists them, so that a program offers only drivers that can exist.
class AudioDriverList {
public:
    // In FluidSynth's order; empty if FluidSynth cannot even create its settings.
    static std::vector<std::string> Available();
    static bool Has(const std::string& driver);
};

} // namespace korrin
