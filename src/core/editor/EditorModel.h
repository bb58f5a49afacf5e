#pragma once

#include "editor/NoteText.h"
#include "editor/TempoControls.h"
#include "music/MusicBox.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// The music editor without its widgets: what the keyboard and the note buttons write at the
// caret, the tempo controls, the note-length mapping, which entries a Play plays, what an
// import result changes and the Apply statement. Texts are UTF-8 and offsets count bytes; the
// window converts its character positions.
class EditorModel {
public:
    static constexpr int kInstrumentRows = 128;

    TempoControls& tempo() { return tempo_; }
    const TempoControls& tempo() const { return tempo_; }

    // The note-length mapping factor: 1, 2 or 4 for the pop-up's rows 0-2.
    std::int32_t noteLen() const { return noteLen_; }
    void NoteLenChosen(int row);

    // What a released key shows, and what it writes (nothing when the keyboard only sounds).
    struct KeyRelease {
        std::string label;
        std::optional<NoteText::Insertion> insertion;
    };
    static KeyRelease KeyReleased(std::string_view text, std::size_t caret, int note, double heldMs,
                                  bool soundOnly);

    // What a Play asks for: the whole text, or from the caret (`begin`), or only the entries
    // that start in the selection [begin, end).
    struct PlayRange {
        bool fromCaret = false;
        bool selection = false;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // The entries of `box`, which holds the parse of the text the range is taken in.
    static MusicBox::EntrySpan EntriesToPlay(const MusicBox& box, const PlayRange& range);

    // The note (not a rest) that stepping from byte `caret` reaches in `box`, which holds the
    // parse of the text with sources: forward, the first that starts after the caret;
    // backward, the last that starts before it. Nothing at either end.
    static std::optional<std::size_t> NoteBeside(const MusicBox& box, std::size_t caret,
                                                 bool forward);

    // What an import result text changes: the music string (its first `musicBytes` bytes), the
    // TEMPO value, and the instrument row when the result names a valid one.
    struct ImportTakeOver {
        std::size_t musicBytes = 0;
        int tempo = TempoControls::kMin;
        std::optional<int> instrumentRow;
    };
    // Nothing when the result leaves the editor as it is.
    static std::optional<ImportTakeOver> TakeImportResult(std::string_view result);

    // "TEMPO <tempo>", `eom`, then MUSIC and the music string in double quotes, the string
    // without line endings and blanks.
    static std::string ApplyStatement(std::string_view music, int tempo, std::string_view eom);

private:
    TempoControls tempo_;
    std::int32_t noteLen_ = 1;
};

} // namespace korrin
