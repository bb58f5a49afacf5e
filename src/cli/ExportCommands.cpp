/*
 * Adds the `export` subcommand and carries it out: the options are checked, the music is read and
 * measured, then streamed as MIDI to a file or standard output. Each piece from SmfWriter passes a
 * wrapper that looks for a signal before handing it to the chosen sink. A file is committed only
 * after the last piece, so an error or a signal on the way skips the commit.
 */
#include "ExportCommands.h"

#include "CliSupport.h"
#include "io/AtomicFile.h"
#include "music/MusicBox.h"
#include "smf/SmfWriter.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korrin::cli {
namespace {

constexpr std::string_view kTrackName = "KorrinMusic";

// `tempo` and `speed` stay text so that empty can mean "not given"; `instrument` has a real
// default, so RunExport asks the parser whether it was given.
struct ExportOptions {
    std::string text;
    std::string file;
    std::string output;
    std::string tempo;
    std::string speed;
    int instrument = 1;
};

// The file goes out in pieces as it is made, read from the text twice (first to measure it),
// so that no note array and no whole file is held in memory.
void RunExport(const ExportOptions& options, CLI::App* cmd) {
    // The result is dropped: the call is here for its checks, so a bad option fails before
    // standard input is waited for.
    PlaybackSpeedArgument(options.tempo, options.speed);
    CheckInstrumentArgument(options.instrument);
    const MelodyInput input = ReadMelodyInput(options.text, cmd->count("TEXT") > 0, options.file,
                                              cmd->count("--file") > 0);
    const float speed = MelodySpeed(options.tempo, options.speed, input);
    const int instrument =
        MelodyInstrument(options.instrument, cmd->count("--instrument") > 0, input);
    const std::string& text = input.music;
    // Only now: a signal while standard input is read still ends the process at once.
    const InterruptCatcher catcher;
    SmfWriter::Measured measured;
    try {
        measured = SmfWriter::MeasureMelody(text, speed, instrument, kTrackName);
    } catch (const std::length_error& error) {
        throw CommandError(kExitFailure, error.what());
    }
    InterruptCatcher::ThrowIfInterrupted();
    // Placed before any output is opened, so a melody that is too long writes nothing.
    CheckHeardLength(measured.lengthMs);
    const auto stream = [&](const SmfWriter::ByteSink& write) {
        // Text, speed, instrument and track name must be the same as in the measuring pass,
        // because `measured` describes exactly that output.
        SmfWriter::StreamMelody(text, speed, instrument, kTrackName, measured,
                                [&](std::string_view piece) {
                                    InterruptCatcher::ThrowIfInterrupted();
                                    write(piece);
                                });
        // Catches a signal that came during the last piece, while the file is still uncommitted.
        InterruptCatcher::ThrowIfInterrupted();
    };
    if (options.output == "-") {
        stream(WriteStdout);
    } else {
        try {
            AtomicFile file(options.output);
            stream([&](std::string_view piece) { file.Append(piece); });
            file.Commit();
        } catch (const FileWriteError& error) {
            throw CommandError(kExitFailure, error.what());
        }
    }
    // Goes to standard error, so it can't mix with MIDI bytes on standard output.
    if (measured.skippedNotes > 0) {
        std::fprintf(stderr, "korrinmusic-cli: warning: %zu note(s) outside MIDI 0-127 left out\n",
                     measured.skippedNotes);
    }
}

} // namespace

void RegisterExportCommands(CLI::App& app) {
    // Shared with the callback, which runs after this function has returned; the parser also
    // writes into these fields by reference.
    auto options = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write a music string as a Standard MIDI File (format 0) that sounds like the "
                  "editor's playback");
    AddMusicInputOptions(*cmd, options->text, options->file, "to export", true);
    cmd->add_option("-o,--output", options->output, "MIDI file to write ('-' for standard output)")
        ->required();
    auto* tempo = cmd->add_option("--tempo", options->tempo,
                                  "TEMPO value 1-255, as in the editor (default: the melody "
                                  "file's, else 130)");
    auto* speed = cmd->add_option("--speed", options->speed, "Playback speed 0.01-100 instead");
    // Keeps the rule PlaybackSpeedArgument relies on, that at most one of the two texts is filled.
    tempo->excludes(speed);
    cmd->add_option("--instrument", options->instrument,
                    "General MIDI instrument 1-128 (default: the melody file's, else 1, Acoustic "
                    "Grand Piano)");
    cmd->callback([cmd, options] { RunExport(*options, cmd); });
}

} // namespace korrin::cli
