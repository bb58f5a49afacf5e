#include "ExportCommands.h"

#include "CliSupport.h"
#include "io/AtomicFile.h"
#include "music/MusicBox.h"
#include "smf/SmfWriter.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

namespace korrin::cli {
namespace {

constexpr std::string_view kTrackName = "KorrinMusic";

struct ExportOptions {
    std::string text;
    std::string output;
    std::string tempo;
    std::string speed;
    int instrument = 1;
};

void RunExport(const ExportOptions& options, bool textGiven) {
    const float speed = PlaybackSpeedArgument(options.tempo, options.speed);
    CheckInstrumentArgument(options.instrument);
    MusicBox box;
    box.ParseLine(ReadTextArgument(options.text, textGiven));
    const SmfWriter::Result smf =
        SmfWriter::WriteMelody(box, speed, options.instrument, kTrackName);
    try {
        AtomicFile::Write(options.output, smf.bytes);
    } catch (const FileWriteError& error) {
        throw CommandError(kExitFailure, error.what());
    }
    if (smf.skippedNotes > 0) {
        std::fprintf(stderr, "korrinmusic-cli: warning: %zu note(s) outside MIDI 0-127 left out\n",
                     smf.skippedNotes);
    }
}

} // namespace

void RegisterExportCommands(CLI::App& app) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write a music string as a Standard MIDI File (format 0) that sounds like the "
                  "editor's playback");
    cmd->add_option("TEXT", options->text, "Music string; '-' or nothing reads standard input");
    cmd->add_option("-o,--output", options->output, "MIDI file to write")->required();
    auto* tempo = cmd->add_option("--tempo", options->tempo,
                                  "TEMPO value 1-255, as in the editor (default 130)");
    auto* speed = cmd->add_option("--speed", options->speed, "Playback speed (> 0) instead");
    tempo->excludes(speed);
    cmd->add_option("--instrument", options->instrument,
                    "General MIDI instrument 1-128 (default 1, Acoustic Grand Piano)");
    cmd->callback([cmd, options] { RunExport(*options, cmd->count("TEXT") > 0); });
}

} // namespace korrin::cli
