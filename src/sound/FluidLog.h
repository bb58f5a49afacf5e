#pragma once

#include <string>
#include <vector>

namespace korrin {

// FluidSynth's log messages, caught instead of printed, so that they can be shown as part of
// the sound status. FluidSynth's log is one for the whole process, and so is this.
class FluidLog {
public:
    // Takes over FluidSynth's log; harmless to call again.
    static void Install();
    // The messages logged since the last call (errors and warnings; debug output is dropped).
    static std::vector<std::string> Take();
    // The newest message not yet taken, or empty.
    static std::string Last();
};

} // namespace korrin
