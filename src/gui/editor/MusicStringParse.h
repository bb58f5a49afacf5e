#pragma once

#include "common/BackgroundTask.h"
#include "editor/MusicStringField.h"
#include "editor/Utf8Positions.h"
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace korrin {

class PianoRollModel;

// One parse of the field's text: the entries with their sources, the positions that map the
// sources back onto the text, and all entries twice: kept, and a copy to be played.
struct ParsedMusicString {
    std::uint64_t generation = 0; // of the text it was made from
    std::unique_ptr<MusicBox> box;
    std::shared_ptr<const Utf8Positions> positions;
    std::shared_ptr<const NoteArrays> whole;
    NoteArrays notes; // a copy of `whole` to be played
    // How the parser read the text, for the field: a style per character (see
    // MusicStringReading) and the diagnostics as marks.
    std::vector<std::uint8_t> styles;
    std::vector<MusicStringField::Mark> marks;
    // The notes as the piano roll draws them, made on the worker while the roll is open.
    std::shared_ptr<PianoRollModel> roll;
};

// Keeps a parse of the music-string field in step with its text. Parsing a few megabytes
// takes about a second, so it runs on a worker thread a moment after the text has changed;
// every change of the text makes a new generation, and a parse counts only for the
// generation it was made from.
class MusicStringParse : public QObject {
public:
    // Texts up to this many characters parse on the GUI thread in a few milliseconds.
    static constexpr int kParseHereChars = 64 * 1024;
    // How long the text must rest before it is parsed unasked.
    static constexpr int kSettleMs = 250;

    explicit MusicStringParse(MusicStringField& field, QObject* parent = nullptr);

    std::uint64_t generation() const { return generation_; }
    // Called on the GUI thread with each parse the worker delivers, current or not.
    std::function<void(std::shared_ptr<ParsedMusicString>)> onParsed;

    // The parse of the text as it is now, handed over (the next call returns null), or null.
    std::shared_ptr<ParsedMusicString> TakeCurrent();
    // Parses the text as it is now on this thread, when it is short enough (see parseHereLimit).
    std::shared_ptr<ParsedMusicString> ParseHereIfShort();
    // Asks the worker for the parse of the text as it is now, unless it is already making it.
    void Request();
    // While off, edits start no parse; the requested one is left to finish.
    void setFollowEdits(bool follow);
    bool busy() const { return task_.busy(); }
    std::uint64_t parsesStarted() const { return task_.started(); }

    // Runs on the worker after each of its parses, while set, for views that draw the parse
    // (called with the parse, which nothing else touches yet).
    void setWorkerStep(std::function<void(ParsedMusicString&)> step) {
        workerStep_ = std::move(step);
    }
    const std::function<void(ParsedMusicString&)>& workerStep() const { return workerStep_; }

    int parseHereLimit() const { return parseHereLimit_; }
    void setParseHereLimit(int chars) { parseHereLimit_ = chars; }

    // What the worker does: the parse of `text` with sources, and its positions.
    static std::shared_ptr<ParsedMusicString> Parse(const QString& text, std::uint64_t generation);

private:
    void TextChanged();
    void Delivered(std::shared_ptr<ParsedMusicString> parsed);

    MusicStringField& field_;
    BackgroundTask task_;
    QTimer settle_;
    std::uint64_t generation_ = 1;
    std::uint64_t requested_ = 0; // the generation last asked of the worker
    bool followEdits_ = true;
    int parseHereLimit_ = kParseHereChars;
    std::shared_ptr<ParsedMusicString> latest_;
    std::function<void(ParsedMusicString&)> workerStep_;
};

} // namespace korrin
