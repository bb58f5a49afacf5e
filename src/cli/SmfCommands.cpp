/*
 * Reads Standard MIDI Files and either lists their tracks or turns one track and channel into a
 * music string. Both commands load the file through LoadSmf, which yields an object with at least
 * one track or throws. The listing is built row by row and flushed between rows, as text or as
 * JSON. An import checks its options first, then loads the file, picks the track, runs one of two
 * converters and looks at the outcome before it writes anything. The result goes to standard
 * output; the cut warning and the report's counts go to standard error.
 */
#include "SmfCommands.h"

#include "CliSupport.h"
#include "smf/ChannelNoteCounts.h"
#include "smf/FaithfulConverter.h"
#include "smf/ImportDialogRules.h"
#include "smf/KestoMusicConverter.h"
#include "smf/ReadWholeFile.h"
#include "smf/ZanMidiClass.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace korrin::cli {
namespace {

// Output is handed to stdout in pieces of this size, so a file with many tracks never needs
// its whole listing in memory.
constexpr std::size_t kFlushBytes = 1 << 16;

// ReadWholeFile reports trouble in its error string, and a parse that finds no track counts as not
// being a MIDI file. Callers may therefore rely on at least one track, as ChooseTrack does when it
// subtracts 1 from the track count.
ZanMidiClass LoadSmf(const std::string& path) {
    WholeFile file = ReadWholeFile(path);
    if (!file.error.empty()) {
        throw CommandError(kExitFailure, file.error);
    }
    ZanMidiClass midi(std::move(file.bytes));
    if (midi.mTrack.empty()) {
        throw CommandError(kExitFailure, path + ": not a Standard MIDI File");
    }
    return midi;
}

// Meant to be called between rows. It leaves anything below the limit in the string, so the caller
// has to write the rest at the end.
void FlushIfLarge(std::string& out) {
    if (out.size() >= kFlushBytes) {
        WriteStdout(out);
        out.clear();
    }
}

// Tabs and line breaks inside a name would break the one-row-per-track layout.
std::string OneLine(std::string label) {
    for (char& c : label) {
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, count as
        // below 0x20 and be blanked, which would ruin accented letters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return label;
}

// "CHANNEL:NOTES" for each channel that holds notes, joined by commas; "-" for none.
std::string NotesColumn(const ZanMidiTrackClass& track) {
    std::string column;
    for (const ChannelNoteCounts::Channel& channel : ChannelNoteCounts::Of(track).WithNotes()) {
        // Channel 0 with 12 notes and channel 9 with 40 give "0:12,9:40".
        column += (column.empty() ? "" : ",") + std::to_string(channel.channel) + ':' +
                  std::to_string(channel.notes);
    }
    return column.empty() ? "-" : column;
}

// Holds only fixed keys and numbers, so it needs no escaping and can be put together by hand. A
// track without notes gives "[]".
std::string NotesJson(const ZanMidiTrackClass& track) {
    std::string array = "[";
    for (const ChannelNoteCounts::Channel& channel : ChannelNoteCounts::Of(track).WithNotes()) {
        // A length of 1 means that only the opening bracket is there, so the first object gets no
        // comma before it.
        array += (array.size() == 1 ? "{\"channel\":" : ",{\"channel\":") +
                 std::to_string(channel.channel) + ",\"notes\":" + std::to_string(channel.notes) +
                 '}';
    }
    return array + ']';
}

// The numTracks line shows the mNumTracks value, whereas the rows follow the tracks held in
// mTrack. The label comes last in the row and goes through OneLine, so it cannot add columns or
// lines.
void WriteInfoText(const ZanMidiClass& midi) {
    std::string out = "format " + std::to_string(midi.mFormat) + "\nnumTracks " +
                      std::to_string(midi.mNumTracks) + "\ndivision " +
                      std::to_string(midi.mDeltatime) +
                      "\nevents\tchannel\tsystem\tmeta\tnotes\tlabel\n";
    for (std::size_t i = 0; i < midi.mTrack.size(); ++i) {
        const ZanMidiTrackClass& track = midi.mTrack[i];
        out += std::to_string(track.mEvent.size()) + '\t' + std::to_string(track.mHasMidi) + '\t' +
               std::to_string(track.mHasSys) + '\t' + std::to_string(track.mHasMeta) + '\t' +
               NotesColumn(track) + '\t' + OneLine(TrackLabel(track, i)) + '\n';
        FlushIfLarge(out);
    }
    WriteStdout(out);
}

// Written piece by piece rather than as one JSON tree, so memory stays small for files with many
// tracks. The price is that commas and brackets must be kept right by hand.
void WriteInfoJson(const ZanMidiClass& midi) {
    std::string out = "{\"format\":" + std::to_string(midi.mFormat) +
                      ",\"numTracks\":" + std::to_string(midi.mNumTracks) +
                      ",\"division\":" + std::to_string(midi.mDeltatime) + ",\"tracks\":[";
    for (std::size_t i = 0; i < midi.mTrack.size(); ++i) {
        const ZanMidiTrackClass& track = midi.mTrack[i];
        const nlohmann::json label = TrackLabel(track, i);
        out += i == 0 ? "{\"label\":" : ",{\"label\":";
        // The label is the one free text here, so the library quotes and escapes it. With the
        // replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would throw
        // in the middle of the output.
        out += label.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ",\"events\":" + std::to_string(track.mEvent.size()) +
               ",\"channelEvents\":" + std::to_string(track.mHasMidi) +
               ",\"systemEvents\":" + std::to_string(track.mHasSys) +
               ",\"metaEvents\":" + std::to_string(track.mHasMeta) +
               ",\"channels\":" + NotesJson(track) + "}";
        FlushIfLarge(out);
    }
    // Closes the track list and the object. Until this piece is written, what has gone out is not
    // yet complete JSON.
    out += "]}\n";
    WriteStdout(out);
}

struct InfoOptions {
    std::string file;
    bool json = false;
};

void RegisterInfo(CLI::App& app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* cmd = app.add_subcommand(
        "info",
        "Show a MIDI file's header and, per track, its label, event counts and the notes of "
        "each channel");
    cmd->add_option("FILE", options->file, "Standard MIDI File")->required();
    cmd->add_flag("--json", options->json, "Print one JSON object instead of text");
    // The file is loaded before either writer starts, so an unreadable file leaves standard output
    // empty.
    cmd->callback([options] {
        const ZanMidiClass midi = LoadSmf(options->file);
        options->json ? WriteInfoJson(midi) : WriteInfoText(midi);
    });
}

// The numbers are taken as text and read here, so that one too large for its type is a wrong
// command line rather than the type's largest value.
struct ImportOptions {
    std::string file;
    std::string track;
    std::string channel = "0";
    std::string map = "1";
    bool faithful = false;
    bool report = false;
    bool json = false;
};

// The options after reading. The -1 stands for no track given, but ChooseTrack goes by its own
// flag and not by this value, so a typed -1 is refused as a track that does not exist.
struct ImportChoices {
    long long track = -1;
    std::int32_t channel = 0;
    int map = 1;
};

// Runs before the file is opened, so a wrong command line is reported as such even when the file
// is missing too.
ImportChoices ReadImportChoices(const ImportOptions& options, bool trackGiven) {
    ImportChoices choices;
    if (trackGiven) {
        choices.track = ParseIntegerArgument("track", options.track);
    }
    const long long channel = ParseIntegerArgument("channel", options.channel);
    // Tested before the value is narrowed: 4294967296 cast to 32 bits would be 0 and pass as a
    // valid channel.
    if (channel < 0 || channel > 15) {
        throw CommandError(kExitUsage, "channel must be 0-15, not " + std::to_string(channel));
    }
    const long long map = ParseIntegerArgument("mapping", options.map);
    // The allowed values are powers of two, not a range, so 3 is refused as well.
    if (map != 1 && map != 2 && map != 4) {
        throw CommandError(kExitUsage, "mapping must be 1, 2 or 4, not " + std::to_string(map));
    }
    choices.channel = static_cast<std::int32_t>(channel);
    choices.map = static_cast<int>(map);
    return choices;
}

// A track out of range depends on the file and not on the command line alone, so it ends with
// kExitFailure instead of kExitUsage. With three tracks, 0 to 2 are accepted and the message says
// "tracks 0-2".
std::size_t ChooseTrack(long long track, bool given, std::size_t trackCount) {
    if (!given) {
        return DefaultTrackIndex(trackCount);
    }
    // The sign is tested first, because a negative number cast to unsigned would become a huge one
    // and the comparison would no longer show what was typed.
    if (track < 0 || static_cast<unsigned long long>(track) >= trackCount) {
        throw CommandError(kExitFailure, "track " + std::to_string(track) +
                                             " does not exist: the file has tracks 0-" +
                                             std::to_string(trackCount - 1));
    }
    return static_cast<std::size_t>(track);
}

// Returns only for a conversion that worked; the other outcomes become a CommandError, so the
// caller can write its output right after. There is no default case: a new outcome needs its own
// case, or it would pass as success.
void ReportOutcome(const KestoMusicResult& result, std::size_t track) {
    using Outcome = KestoMusicResult::Outcome;
    switch (result.outcome) {
    case Outcome::Converted:
        return;
    case Outcome::NoChannelEvents:
        throw CommandError(kExitFailure, "track " + std::to_string(track) +
                                             " holds no channel events, so no notes to import");
    case Outcome::UnusableTiming:
        throw CommandError(kExitFailure, "unusable timing: the file's division is 0 ticks per "
                                         "quarter note, so note lengths cannot be measured");
    case Outcome::NoSuchTrack:
        throw CommandError(kExitFailure, "track " + std::to_string(track) + " does not exist");
    }
}

// The arguments must keep the order of the format. The third one, kShortestLengthMs, is the only
// %d and fills the gap inside the line on merged notes.
void WriteFaithfulReport(const FaithfulImportReport& report) {
    std::fprintf(
        stderr,
        "notes written: %zu\n"
        "notes dropped by the one-voice rule: %zu\n"
        "notes merged (onsets too close for the shortest length, %d ms: flams, grace notes): %zu\n"
        "notes split into repeats: %zu\n"
        "rests written: %zu\n"
        "tempo changes followed: %zu\n"
        "largest onset rounding: %.1f ms\n",
        report.notesWritten, report.notesDroppedByOneVoice, FaithfulConverter::kShortestLengthMs,
        report.notesMerged, report.notesSplitIntoRepeats, report.restsWritten,
        report.tempoChangesFollowed, report.largestOnsetRoundingMs);
}

// An ordered object keeps the keys in the order written here, whereas the plain json type would
// sort them by name.
nlohmann::ordered_json ReportJson(const FaithfulImportReport& report) {
    return {{"notesWritten", report.notesWritten},
            {"notesDroppedByOneVoice", report.notesDroppedByOneVoice},
            {"notesMerged", report.notesMerged},
            {"notesSplitIntoRepeats", report.notesSplitIntoRepeats},
            {"restsWritten", report.restsWritten},
            {"tempoChangesFollowed", report.tempoChangesFollowed},
            {"largestOnsetRoundingMs", report.largestOnsetRoundingMs}};
}

// One object; the program is the file's number 0-127. Bytes that are not UTF-8 become U+FFFD,
// so the output is always valid JSON.
void WriteImportJson(const FaithfulMusicResult& faithful, std::size_t track,
                     const ImportChoices& choices, bool faithfulChosen) {
    const KestoMusicResult& result = faithful.result;
    nlohmann::ordered_json out;
    out["music"] = result.music;
    out["bpm"] = result.bpm;
    // Set to null first, so the key is present, and in this place, even when there is no program.
    out["program"] = nullptr;
    // stoi throws on an empty string, so it is called only when there is text to read.
    if (!result.program.empty()) {
        out["program"] = std::stoi(result.program);
    }
    out["track"] = track;
    out["channel"] = choices.channel;
    out["map"] = choices.map;
    out["faithful"] = faithfulChosen;
    out["report"] = nullptr;
    // The plain conversion leaves the report at its starting values. Null tells the reader that
    // nothing was counted, where zeros would look like counts.
    if (faithfulChosen) {
        out["report"] = ReportJson(faithful.report);
    }
    WriteStdout(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void RegisterImport(CLI::App& app) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "import", "Convert one track and channel of a MIDI file and print the import result "
                  "text: music string, BPM and program joined by \"@@@@@\"");
    cmd->add_option("FILE", options->file, "Standard MIDI File")->required();
    cmd->add_option("--track", options->track,
                    "Track index (default: 1 when the file has several tracks, else 0)");
    cmd->add_option("--channel", options->channel, "MIDI channel 0-15")->default_val(0);
    cmd->add_option("--map", options->map,
                    "Note-length mapping: 1 (8 = eighth), 2 (8 = sixteenth), 4 (8 = 32nd)")
        ->default_val(1);
    // The pointer is kept so that --report can name this flag as a need. The parser then refuses
    // --report on its own, and the callback has no need to check the pair.
    CLI::Option* faithfulFlag = cmd->add_flag(
        "--faithful", options->faithful,
        "Convert so the string sounds as the file: rests keep their time, exact pitches, the "
        "top note of every chord");
    cmd->add_flag("--report", options->report,
                  "With --faithful: print the import report's counts on standard error")
        ->needs(faithfulFlag);
    cmd->add_flag("--json", options->json,
                  "Print one JSON object (music, bpm, program, track, channel, map, faithful, "
                  "report) instead of the import result text");
    cmd->callback([cmd, options] {
        const bool trackGiven = cmd->count("--track") > 0;
        // From cheap to costly: the options, then the file, then the track, which can be judged
        // only once the number of tracks is known.
        const ImportChoices choices = ReadImportChoices(*options, trackGiven);
        const ZanMidiClass midi = LoadSmf(options->file);
        const std::size_t track = ChooseTrack(choices.track, trackGiven, midi.mTrack.size());
        const std::int32_t channel = choices.channel;
        const auto map = static_cast<double>(choices.map);
        // Both ways fill the same type, so the code below handles one kind of result. Only the
        // faithful converter fills in the report, which is why it is read only when that flag is
        // set.
        FaithfulMusicResult faithful;
        if (options->faithful) {
            faithful = FaithfulConverter::Convert(midi, track, channel, map);
        } else {
            faithful.result = KestoMusicConverter::Convert(midi, track, channel, map);
        }
        const KestoMusicResult& result = faithful.result;
        // Has to come before the first write, since a failed conversion must not leave part of a
        // result on standard output.
        ReportOutcome(result, track);
        if (options->json) {
            WriteImportJson(faithful, track, choices, options->faithful);
        } else {
            // Written in pieces: the music string can be 16 MiB and needs no second copy.
            WriteStdout(result.music);
            // The music has just gone out, so this adds the rest of the result text behind it. The
            // two writes must stay in this order.
            WriteStdout(ImportResultText("", FormatBpm(result.bpm), result.program) + "\n");
        }
        // A cut string is still printed and the command still succeeds; the warning is the only
        // sign of the cut. The shift turns bytes into MiB: 16777216 >> 20 is 16.
        if (result.cut) {
            std::fprintf(stderr,
                         "korrinmusic-cli: warning: the music string was cut at %zu "
                         "MiB; the track asks for far more notes than a melody holds\n",
                         KestoMusicConverter::kMusicLimitBytes >> 20);
        }
        if (options->report) {
            WriteFaithfulReport(faithful.report);
        }
    });
}

} // namespace

void RegisterSmfCommands(CLI::App& app) {
    RegisterInfo(app);
    RegisterImport(app);
}

} // namespace korrin::cli
