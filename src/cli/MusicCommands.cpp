/*
 * Adds the subcommands that work on music strings and tempo values without producing any sound.
 * Each Register function creates one subcommand, binds its arguments to storage held by a
 * shared_ptr and sets a callback that does the work once the command line has been read. Music
 * comes in through ReadMelodyInput or ReadTextArgument, goes through MusicBox, Transposer or
 * MelodyFile, and leaves through WriteStdout or an AtomicFile. Failures found here are thrown as
 * CommandError with the exit status to use, while warnings go to standard error so that standard
 * output holds only the result.
 */
#include "MusicCommands.h"

#include "CliSupport.h"
#include "io/AtomicFile.h"
#include "io/MelodyFile.h"
#include "music/MusicBox.h"
#include "music/MusicTextReport.h"
#include "music/Transposer.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>

namespace korrin::cli {
namespace {

// The longest 32-bit value, -2147483648, takes 11 characters, so 16 are enough and to_chars has no
// failure to test for. It writes no terminating zero, hence the end pointer in the append.
void AppendInt(std::string& out, std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Prints one "PITCH VELOCITY DURATION" line per entry as the parser finds it, in pieces of a
// fixed size: the output of a long string is many times its size and is never held whole.
class EntryPrinter {
public:
    // The size is tested only after a whole line is added, so the text can pass kFlushBytes by at
    // most one line. The extra room keeps that line from forcing a reallocation.
    EntryPrinter() { out_.reserve(kFlushBytes + kLongestLine); }

    void operator()(std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        AppendInt(out_, pitch);
        out_ += ' ';
        AppendInt(out_, velocity);
        out_ += ' ';
        AppendInt(out_, duration);
        out_ += '\n';
        if (out_.size() >= kFlushBytes) {
            Flush();
        }
    }

    // Text below the threshold stays in out_ until this is called, and no destructor does it.
    // Whoever feeds the printer must call it once more after the last entry.
    void Flush() {
        WriteStdout(out_);
        out_.clear();
    }

private:
    static constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
    // Three numbers of up to 11 characters each, two blanks and a line end: 36.
    static constexpr std::size_t kLongestLine = 3 * 11 + 3;

    std::string out_;
};

struct ParseOptions {
    std::string text;
    std::string file;
    bool tokens = false;
};

void RegisterParse(CLI::App& app) {
    // The callback runs after this function has returned, while the parser writes into these
    // strings. The lambda's copy of the shared_ptr keeps them alive until then.
    auto options = std::make_shared<ParseOptions>();
    CLI::App* cmd = app.add_subcommand(
        "parse", "Parse a music string and print one 'PITCH VELOCITY DURATION' line per note");
    AddMusicInputOptions(*cmd, options->text, options->file, "to parse");
    cmd->add_flag("--tokens", options->tokens,
                  "Read the blank-separated token form instead (t120 tempo, l8 length, p4 rest, "
                  "i80 velocity, o+/o- octave, c c# e- notes)");
    cmd->footer("PITCH is the MIDI note number (60 = middle C, 0 = rest), VELOCITY 100 for notes "
                "and 0 for rests, DURATION milliseconds at the standard speed.\n"
                "Example: korrinmusic-cli parse \"O4 4CDEF\"");
    cmd->callback([cmd, options] {
        // The counts tell an argument given as an empty string from one not given at all, which
        // the strings alone cannot show.
        const std::string text = ReadMelodyInput(options->text, cmd->count("TEXT") > 0,
                                                 options->file, cmd->count("--file") > 0)
                                     .music;
        MusicBox box;
        EntryPrinter printer;
        // By reference, so that the lines gather in this printer and the Flush below finds them. A
        // sink holding a copy would keep the last lines to itself.
        const MusicBox::EntrySink sink = std::ref(printer);
        options->tokens ? box.ScanLineX(text, sink) : box.ScanLine(text, sink);
        printer.Flush();
    });
}

struct CheckOptions {
    std::string text;
    std::string file;
};

// Parses only for the diagnostics that the parser hands to the report; the notes themselves are
// not used.
void RunCheck(const CheckOptions& options, bool textGiven, bool fileGiven) {
    const std::string text =
        ReadMelodyInput(options.text, textGiven, options.file, fileGiven).music;
    MusicBox box;
    MusicTextReport report;
    box.ParseLine(text, report);
    const std::vector<TextDiagnostic>& diagnostics = report.Diagnostics();
    std::string out;
    for (const TextDiagnostic& diagnostic : diagnostics) {
        // The end is exclusive, so a range from 8 to 14 is printed as "8:6: " and the reason.
        out += std::to_string(diagnostic.range.begin) + ':' +
               std::to_string(diagnostic.range.end - diagnostic.range.begin) + ": " +
               MusicTextReport::Describe(diagnostic) + '\n';
        if (out.size() >= (std::size_t{1} << 16)) {
            WriteStdout(out);
            out.clear();
        }
    }
    WriteStdout(out);
    // Thrown only after the list has been written, so a script gets both the lines and the failing
    // exit status.
    if (!diagnostics.empty()) {
        throw CommandError(kExitFailure, std::to_string(diagnostics.size()) +
                                             (diagnostics.size() == 1 ? " thing" : " things") +
                                             " in the music string may not play as meant");
    }
}

void RegisterCheck(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* cmd = app.add_subcommand(
        "check", "Print what in a music string may not play as meant, one 'OFFSET:LENGTH: "
                 "reason' line each");
    AddMusicInputOptions(*cmd, options->text, options->file, "to check");
    cmd->footer("OFFSET and LENGTH count bytes of the music string, OFFSET from 0. Exit status 1 "
                "when anything is found, 0 when nothing is.\n"
                "Example: korrinmusic-cli check \"O4 4CDEF(REST)\"");
    cmd->callback(
        [cmd, options] { RunCheck(*options, cmd->count("TEXT") > 0, cmd->count("--file") > 0); });
}

struct SaveOptions {
    std::string text;
    std::string output;
    std::string tempo;
    int instrument = MelodyFile::kDefaultInstrument;
};

// The tempo and instrument are checked before the text is read, so a wrong option ends the command
// without waiting for standard input.
void RunSave(const SaveOptions& options, bool textGiven) {
    Melody melody;
    // Without --tempo the value that Melody starts with stays in place. A given value such as
    // 100.9 is stored as 100.
    if (!options.tempo.empty()) {
        // As play takes it: a fraction is dropped.
        melody.tempo = static_cast<int>(TempoArgument("--tempo", options.tempo));
    }
    CheckInstrumentArgument(options.instrument);
    melody.instrument = options.instrument;
    melody.music = ReadTextArgument(options.text, textGiven);
    // Standard output gets the same header and bytes as a file would, but there is nothing to
    // commit, so this way out needs neither the catcher nor AtomicFile.
    if (options.output == "-") {
        WriteStdout(MelodyFile::Header(melody));
        WriteStdout(melody.music);
        return;
    }
    // Only now: a signal while standard input is read still ends the process at once.
    const InterruptCatcher catcher;
    try {
        AtomicFile file(options.output);
        file.Append(MelodyFile::Header(melody));
        file.Append(melody.music);
        // The last look before Commit: after a Ctrl-C during the writing, the exception leaves the
        // block and Commit is not reached.
        InterruptCatcher::ThrowIfInterrupted();
        file.Commit();
    } catch (const FileWriteError& error) {
        throw CommandError(kExitFailure, error.what());
    }
}

void RegisterSave(CLI::App& app) {
    auto options = std::make_shared<SaveOptions>();
    CLI::App* cmd = app.add_subcommand(
        "save", "Write a music string with its tempo and instrument as a melody file (.kmus)");
    cmd->add_option("TEXT", options->text, "Music string; '-' or nothing reads standard input");
    cmd->add_option("-o,--output", options->output,
                    "Melody file to write ('-' for standard output)")
        ->required();
    cmd->add_option("--tempo", options->tempo, "TEMPO value 1-255, as in the editor (default 130)");
    cmd->add_option("--instrument", options->instrument,
                    "General MIDI instrument 1-128 (default 1, Acoustic Grand Piano)");
    cmd->footer("The file is one line '#korrinmusic 1 tempo=T instrument=N' and then the music "
                "string, byte for byte. play, render, export and parse read it with --file.\n"
                "Example: korrinmusic-cli save \"O4 4CDEF\" -o tune.kmus --tempo 100");
    cmd->callback([cmd, options] { RunSave(*options, cmd->count("TEXT") > 0); });
}

void RegisterTempo(CLI::App& app) {
    auto tempoText = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand(
        "tempo", "Print the BPM and the playback speed of a TEMPO value (1-255)");
    cmd->add_option("TEMPO", *tempoText, "TEMPO value, as the editor's slider (130 = 144 BPM)")
        ->required();
    cmd->callback([tempoText] {
        // The value stays a double, so unlike in save a fraction counts here.
        const double tempo = TempoArgument("TEMPO", *tempoText);
        std::string out = std::to_string(MusicBox::CalcTEMPO2BPM(tempo));
        out += ' ';
        out += ShortestDecimal(MusicBox::CalcTEMPO2NoteSpeed(tempo));
        out += '\n';
        WriteStdout(out);
    });
}

void RegisterBpm(CLI::App& app) {
    auto bpmText = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("bpm", "Print the TEMPO value (1-255) nearest a BPM");
    cmd->add_option("BPM", *bpmText, "Beats per minute")->required();
    cmd->callback([bpmText] {
        // BPM is bound as text and read here, so a malformed number is reported by the same helper
        // that serves the other commands.
        const double bpm = ParseNumberArgument("BPM", *bpmText);
        WriteStdout(std::to_string(MusicBox::CalcBPM2TEMPO(bpm)) + "\n");
    });
}

struct TransposeOptions {
    std::string semitones;
    std::string text;
    std::string file;
};

void RunTranspose(const TransposeOptions& options, bool textGiven, bool fileGiven) {
    const long long semitones = ParseIntegerArgument("SEMITONES", options.semitones);
    // Tested while still a long long. Narrowed first, 4294967298 would turn into 2 and pass as a
    // valid move.
    if (semitones < -Transposer::kMaxSemitones || semitones > Transposer::kMaxSemitones) {
        throw CommandError(kExitUsage,
                           "SEMITONES must be from -127 to 127, not '" + options.semitones + "'");
    }
    const std::string text =
        ReadMelodyInput(options.text, textGiven, options.file, fileGiven).music;
    const Transposer::Result result =
        Transposer::Transpose(text, static_cast<std::int32_t>(semitones));
    // Here nothing is printed at all, so a caller cannot take a half-moved melody for the result.
    // Notes kept for leaving the MIDI range are a milder case: the text is printed and the command
    // still succeeds.
    if (!result.ok) {
        throw CommandError(kExitFailure, "the notes could not be moved without changing others");
    }
    WriteStdout(result.text);
    // The test also guards front(), which needs at least one entry. The warning goes to standard
    // error because standard output must hold the music string and nothing else.
    if (!result.kept.empty()) {
        std::fprintf(stderr,
                     "korrinmusic-cli: warning: %zu note(s) kept as they were: they would leave "
                     "MIDI 0-127 (the first at byte %zu)\n",
                     result.kept.size(), result.kept.front().offset);
    }
}

void RegisterTranspose(CLI::App& app) {
    auto options = std::make_shared<TransposeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "transpose", "Move the notes of a music string up or down by semitones and print it");
    cmd->add_option("SEMITONES", options->semitones,
                    "Semitones, -127 to 127: 1 up a semitone, -12 down an octave")
        ->required();
    AddMusicInputOptions(*cmd, options->text, options->file, "whose music string to transpose");
    cmd->footer("Only note letters, their sharps and flats and the octave marks they need change; "
                "every other byte is printed as it was, with no line end added. A note that "
                "would leave MIDI 0-127 stays as it was, with a warning.\n"
                "Example: korrinmusic-cli transpose 2 \"O4 4CDEF\"");
    cmd->callback([cmd, options] {
        RunTranspose(*options, cmd->count("TEXT") > 0, cmd->count("--file") > 0);
    });
}

} // namespace

// None of these calls depends on another. A new command needs its own Register function above and
// a line here.
void RegisterMusicCommands(CLI::App& app) {
    RegisterParse(app);
    RegisterCheck(app);
    RegisterSave(app);
    RegisterTempo(app);
    RegisterBpm(app);
    RegisterTranspose(app);
}

} // namespace korrin::cli
