#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace korrin::cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command could not do its work (file, device, data)
constexpr int kExitUsage = 2;   // the command line itself is wrong

// Thrown by a command to end with a one-line message on standard error.
class CommandError : public std::runtime_error {
public:
    CommandError(int exitCode, const std::string& message)
        : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// TEXT itself, or all of standard input (as bytes) when TEXT is "-" or was not given;
// CommandError(kExitFailure) when standard input passes the input limit (256 MiB).
std::string ReadTextArgument(const std::string& text, bool given);

// A finite decimal number that makes up the whole argument; CommandError(kExitUsage) if not.
double ParseNumberArgument(std::string_view what, const std::string& text);

// A decimal integer that makes up the whole argument; CommandError(kExitUsage) if not, or if
// it is too large for the type (never silently held at the largest value).
long long ParseIntegerArgument(std::string_view what, const std::string& text);

// The playback speed chosen by --tempo (TEMPO 1-255, default 130 as in the editor) or by
// --speed (any positive number); at most one of the two texts is non-empty.
float PlaybackSpeedArgument(const std::string& tempoText, const std::string& speedText);

// A General MIDI instrument number 1-128; CommandError(kExitUsage) if not.
void CheckInstrumentArgument(int instrument);

// Shortest text that reads back to the same double ("120", "0.1", "0.9970134232577879").
std::string ShortestDecimal(double value);

// Writes `bytes` to standard output, failing loudly if the output is broken.
void WriteStdout(std::string_view bytes);

} // namespace korrin::cli
