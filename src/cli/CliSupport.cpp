/*
 * Turns command-line text and standard input into checked values, and reports failures as
 * CommandError with the exit status to use. Music enters through ReadMelodyInput; the tempo and
 * instrument a melody file brings then go to MelodySpeed and MelodyInstrument, where an option
 * from the command line wins. Output leaves through WriteStdout, which polls the signal number
 * that InterruptCatcher's handler stores in one variable shared by the whole process.
 */
#include "CliSupport.h"

#include "io/CappedRead.h"
#include "io/MelodyFile.h"
#include "music/MelodyLength.h"
#include "music/TempoCurve.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace korrin::cli {

// CLI11 keeps references to `text` and `file` and fills them during parsing, so both must outlive
// this call.
void AddMusicInputOptions(CLI::App& cmd, std::string& text, std::string& file,
                          std::string_view fileUse, bool withSettings) {
    CLI::Option* textOption =
        cmd.add_option("TEXT", text, "Music string; '-' or nothing reads standard input");
    const std::string melody =
        withSettings ? "Melody file (.kmus, with its tempo and instrument)" : "Melody file (.kmus)";
    cmd.add_option("--file", file,
                   melody + " or text file " + std::string(fileUse) +
                       " instead of TEXT ('-' for standard input)")
        ->excludes(textOption);
}

// `given` tells an explicit empty TEXT, returned as empty music, from an absent one, which reads
// standard input.
std::string ReadTextArgument(const std::string& text, bool given) {
    if (given && text != "-") {
        return text;
    }
    std::string input;
    switch (ReadCapped(stdin, input)) {
    case CappedReadOutcome::Read:
        return input;
    case CappedReadOutcome::TooLarge:
        throw CommandError(kExitFailure, TooLargeMessage("standard input"));
    case CappedReadOutcome::Failed:
        break;
    }
    throw CommandError(kExitFailure, "cannot read standard input");
}

namespace {

// For "-", ReadTextArgument sees the dash as its text and reads standard input; the CommandError
// it may throw is no FileReadError and passes the catch unchanged.
MelodyFile::Contents ReadMelodyFile(const std::string& file) {
    try {
        if (file != "-") {
            return MelodyFile::Read(file);
        }
        return MelodyFile::Decode(ReadTextArgument(file, true), "standard input");
    } catch (const FileReadError& error) {
        throw CommandError(kExitFailure, error.what());
    }
}

} // namespace

MelodyInput ReadMelodyInput(const std::string& text, bool textGiven, const std::string& file,
                            bool fileGiven) {
    if (!fileGiven) {
        return {ReadTextArgument(text, textGiven), std::nullopt, std::nullopt};
    }
    MelodyFile::Contents contents = ReadMelodyFile(file);
    for (const std::string& warning : contents.warnings) {
        std::fprintf(stderr, "korrinmusic-cli: warning: %s\n", warning.c_str());
    }
    // These bytes cost only one warning, however many there are; the music string is still handed
    // on.
    if (contents.invalidUtf8Bytes > 0) {
        std::fprintf(stderr,
                     "korrinmusic-cli: warning: %s: %zu byte(s) of the music string are not "
                     "UTF-8, the first at byte %zu\n",
                     file == "-" ? "standard input" : file.c_str(), contents.invalidUtf8Bytes,
                     contents.firstInvalidUtf8Offset);
    }
    return {std::move(contents.melody.music), contents.melody.tempo, contents.melody.instrument};
}

// A file tempo of 120 becomes the text "120" and takes the same path as --tempo 120, so both give
// the same speed.
float MelodySpeed(const std::string& tempoText, const std::string& speedText,
                  const MelodyInput& input) {
    if (tempoText.empty() && speedText.empty() && input.tempo) {
        return PlaybackSpeedArgument(std::to_string(*input.tempo), "");
    }
    return PlaybackSpeedArgument(tempoText, speedText);
}

// `optionGiven` is needed because the default looks like a real choice: with a file that says 41,
// an explicit --instrument 1 gives 1, and no option gives 41.
int MelodyInstrument(int option, bool optionGiven, const MelodyInput& input) {
    return !optionGiven && input.instrument ? *input.instrument : option;
}

double ParseNumberArgument(std::string_view what, const std::string& text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but no plus, so the plus of "+1.5" is stepped over here.
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    const auto result = std::from_chars(begin, end, value);
    // The end pointer catches trailing text such as "120x"; isfinite catches "inf" and "nan",
    // which from_chars accepts.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        throw CommandError(kExitUsage,
                           std::string(what) + " must be a decimal number, not '" + text + "'");
    }
    return value;
}

long long ParseIntegerArgument(std::string_view what, const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    long long value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Requires something after the sign and nothing left over, and refuses "+-5", where a minus
    // follows the skipped plus. It also holds for overflow, since from_chars then still moves past
    // all the digits.
    const bool digits =
        result.ptr == end && begin != end && (*begin != '-' || begin == text.data());
    // Must come before the general test, which would call a number with too many digits "not a
    // whole number".
    if (result.ec == std::errc::result_out_of_range && digits) {
        throw CommandError(kExitUsage, std::string(what) + " " + text + " is out of range");
    }
    if (result.ec != std::errc() || !digits) {
        throw CommandError(kExitUsage,
                           std::string(what) + " must be a whole number, not '" + text + "'");
    }
    return value;
}

double TempoArgument(std::string_view what, const std::string& text) {
    const double tempo = ParseNumberArgument(what, text);
    if (tempo < TempoCurve::kMinTempo || tempo > TempoCurve::kMaxTempo) {
        throw CommandError(kExitUsage,
                           std::string(what) + " must be from 1 to 255, not '" + text + "'");
    }
    return tempo;
}

// A non-empty `speedText` decides alone and `tempoText` is then not looked at. A tempo loses its
// fraction before conversion, so 130.9 plays like 130.
float PlaybackSpeedArgument(const std::string& tempoText, const std::string& speedText) {
    constexpr double kDefaultTempo = 130.0;
    if (!speedText.empty()) {
        const double speed = ParseNumberArgument("--speed", speedText);
        if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) {
            throw CommandError(kExitUsage,
                               "--speed must be from 0.01 to 100, not '" + speedText + "'");
        }
        return static_cast<float>(speed);
    }
    const double tempo = tempoText.empty() ? kDefaultTempo : TempoArgument("--tempo", tempoText);
    return static_cast<float>(TempoCurve::TempoToSpeed(std::trunc(tempo)));
}

void CheckInstrumentArgument(int instrument) {
    if (instrument < 1 || instrument > 128) {
        throw CommandError(kExitUsage,
                           "--instrument must be from 1 to 128, not " + std::to_string(instrument));
    }
}

// to_chars writes no terminating null, so the string is cut at the returned pointer; the shortest
// form of a double fits easily in 64 characters.
std::string ShortestDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Straight to the descriptor, after what printf buffered: a signal that breaks off a write
// to a pipe nobody reads returns here (stdio would resume the write and block again).
void WriteStdout(std::string_view bytes) {
    if (std::fflush(stdout) != 0) {
        throw CommandError(kExitFailure, "cannot write to standard output");
    }
    while (!bytes.empty()) {
        // Checked on every turn, so a write broken off by SIGTERM comes back here through
        // `continue` and ends with that signal's status; an unrelated signal just leads to another
        // try.
        InterruptCatcher::ThrowIfInterrupted();
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw CommandError(kExitFailure, "cannot write to standard output");
        }
        // A pipe may take fewer bytes than offered: if 4 of 10 are written, the next turn offers
        // the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Exactly the limit still passes. A length of 90,000,000 ms is reported as 25.0 hours.
void CheckHeardLength(double heardMs) {
    if (heardMs > MelodyLength::kMaxExportMs) {
        char hours[32];
        std::snprintf(hours, sizeof hours, "%.1f", heardMs / 3'600'000.0);
        throw CommandError(kExitFailure, std::string("the melody lasts ") + hours +
                                             " hours; at most 24 hours of audio can be written");
    }
}

namespace {

// A type that a signal handler may write. It holds the signal's number, not just a flag, so that
// ThrowIfInterrupted can pick the exit status; 0 means none came.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) {
    gSignal = signal;
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked write returns so the flag is seen
    sigaction(signal, &action, nullptr);
}

} // namespace

// The old value is cleared before the handlers go in; the other order could wipe out a signal that
// had just arrived.
InterruptCatcher::InterruptCatcher() {
    gSignal = 0;
    Handle(SIGINT, NoteSignal);
    Handle(SIGTERM, NoteSignal);
}

// Sets the default action, not whatever handler was there before, so catchers must not be nested:
// the end of an inner one would disarm the outer.
InterruptCatcher::~InterruptCatcher() {
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
}

bool InterruptCatcher::Interrupted() {
    return gSignal != 0;
}

// Does not clear the signal, so each later call throws again until a new catcher is made. Before
// the first catcher it does nothing, which lets WriteStdout call it unconditionally.
void InterruptCatcher::ThrowIfInterrupted() {
    if (gSignal == SIGTERM) {
        throw CommandError(kExitTerminated, "terminated");
    }
    if (gSignal != 0) {
        throw CommandError(kExitInterrupted, "interrupted");
    }
}

} // namespace korrin::cli
