#include "MusicCommands.h"

#include "CliSupport.h"
#include "music/MusicBox.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <memory>

namespace korrin::cli {
namespace {

void AppendInt(std::string& out, std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Prints one "PITCH VELOCITY DURATION" line per entry as the parser finds it, in pieces of a
// fixed size: the output of a long string is many times its size and is never held whole.
class EntryPrinter {
public:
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

    void Flush() {
        WriteStdout(out_);
        out_.clear();
    }

private:
    static constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
    static constexpr std::size_t kLongestLine = 3 * 11 + 3;

    std::string out_;
};

struct ParseOptions {
    std::string text;
    bool tokens = false;
};

void RegisterParse(CLI::App& app) {
    auto options = std::make_shared<ParseOptions>();
    CLI::App* cmd = app.add_subcommand(
        "parse", "Parse a music string and print one 'PITCH VELOCITY DURATION' line per note");
    cmd->add_option("TEXT", options->text, "Music string; '-' or nothing reads standard input");
    cmd->add_flag("--tokens", options->tokens,
                  "Read the blank-separated token form instead (t120 tempo, l8 length, p4 rest, "
                  "i80 velocity, o+/o- octave, c c# e- notes)");
    cmd->footer("PITCH is the MIDI note number (60 = middle C, 0 = rest), VELOCITY 100 for notes "
                "and 0 for rests, DURATION milliseconds at the standard speed.\n"
                "Example: korrinmusic-cli parse \"O4 4CDEF\"");
    cmd->callback([cmd, options] {
        const bool given = cmd->count("TEXT") > 0;
        const std::string text = ReadTextArgument(options->text, given);
        MusicBox box;
        EntryPrinter printer;
        const MusicBox::EntrySink sink = std::ref(printer);
        options->tokens ? box.ScanLineX(text, sink) : box.ScanLine(text, sink);
        printer.Flush();
    });
}

void RegisterTempo(CLI::App& app) {
    auto tempoText = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand(
        "tempo", "Print the BPM and the playback speed of a TEMPO value (1-255)");
    cmd->add_option("TEMPO", *tempoText, "TEMPO value, as the editor's slider (130 = 144 BPM)")
        ->required();
    cmd->callback([tempoText] {
        const double tempo = ParseNumberArgument("TEMPO", *tempoText);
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
        const double bpm = ParseNumberArgument("BPM", *bpmText);
        WriteStdout(std::to_string(MusicBox::CalcBPM2TEMPO(bpm)) + "\n");
    });
}

} // namespace

void RegisterMusicCommands(CLI::App& app) {
    RegisterParse(app);
    RegisterTempo(app);
    RegisterBpm(app);
}

} // namespace korrin::cli
