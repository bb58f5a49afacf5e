#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korrin::cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command could not do its work (file, device, data)
constexpr int kExitUsage = 2;   // the command line itself is wrong
// Ended by a signal: 128 + its number, as a shell reports a command killed by it.
constexpr int kExitInterrupted = 130; // SIGINT (Ctrl-C)
constexpr int kExitTerminated = 143;  // SIGTERM

// The speeds --speed accepts: beyond them a melody lasts a few milliseconds or centuries.
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 100.0;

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

// The music string a command reads: TEXT, or instead --file (a melody or text file; '-' reads
// standard input). `fileUse` says what the file is for ("to parse"); a file that brings its
// tempo and instrument is a melody file "with its tempo and instrument".
void AddMusicInputOptions(CLI::App& cmd, std::string& text, std::string& file,
                          std::string_view fileUse, bool withSettings = false);

// A music string and what a melody file says about playing it.
struct MelodyInput {
    std::string music;
    std::optional<int> tempo;      // TEMPO value 1-255
    std::optional<int> instrument; // General MIDI 1-128
};

// The music string of TEXT (see ReadTextArgument) or, when `fileGiven`, of the file `file` ("-"
// for standard input): a melody file with its tempo and instrument, or any other file read
// whole as the music string. The reader's warnings (a missing or unusable header value, bytes
// that are not UTF-8) go to standard error; an unreadable file is CommandError(kExitFailure).
MelodyInput ReadMelodyInput(const std::string& text, bool textGiven, const std::string& file,
                            bool fileGiven);

// The playback speed: --tempo or --speed when either was given, else the melody file's TEMPO,
// else TEMPO 130. CommandError(kExitUsage) as PlaybackSpeedArgument.
float MelodySpeed(const std::string& tempoText, const std::string& speedText,
                  const MelodyInput& input);

// --instrument when given, else the melody file's, else `option` (its default).
int MelodyInstrument(int option, bool optionGiven, const MelodyInput& input);

// A finite decimal number that makes up the whole argument; CommandError(kExitUsage) if not.
double ParseNumberArgument(std::string_view what, const std::string& text);

// A decimal integer that makes up the whole argument; CommandError(kExitUsage) if not, or if
// it is too large for the type (never silently held at the largest value).
long long ParseIntegerArgument(std::string_view what, const std::string& text);

// A TEMPO value 1-255 that makes up the whole argument (a fraction is kept; callers drop it as
// the slider would); CommandError(kExitUsage) if not.
double TempoArgument(std::string_view what, const std::string& text);

// The playback speed chosen by --tempo (TEMPO 1-255, default 130 as in the editor) or by
// --speed (kMinSpeed to kMaxSpeed); at most one of the two texts is non-empty.
float PlaybackSpeedArgument(const std::string& tempoText, const std::string& speedText);

// A General MIDI instrument number 1-128; CommandError(kExitUsage) if not.
void CheckInstrumentArgument(int instrument);

// Shortest text that reads back to the same double ("120", "0.1", "0.9970134232577879").
std::string ShortestDecimal(double value);

// Writes `bytes` to standard output, failing loudly if the output is broken.
void WriteStdout(std::string_view bytes);

// CommandError(kExitFailure) when a melody of `heardMs` is longer than a file may hold.
void CheckHeardLength(double heardMs);

// While one lives, SIGINT and SIGTERM do not end the process but are noted, so that a command
// writing a file can stop at its next piece and remove what it had begun. The handler only
// sets a flag; blocking calls return EINTR instead of being restarted.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // True once a signal came.
    static bool Interrupted();
    // CommandError(kExitInterrupted or kExitTerminated) once a signal came.
    static void ThrowIfInterrupted();
};

} // namespace korrin::cli
