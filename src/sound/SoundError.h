#pragma once

#include <stdexcept>
#include <string>

namespace korrin {

// A failure of the sound system that its caller must hear about (rendering to a file, or
// creating a synthesizer); the note player itself never throws it at its users.
class SoundError : public std::runtime_error {
public:
    explicit SoundError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korrin
