/*
 * Answers the editor's questions about text, notes and imports without touching a widget. Most
 * methods are static and work only on their arguments; the note-length factor is the one member
 * changed here. Playing and stepping read a MusicBox that must already hold the parse of the same
 * text, since byte offsets are compared with its source ranges. Import results are decoded into
 * values for the caller to apply.
 */
#include "editor/EditorModel.h"

#include "music/LeadingNumber.h"
#include "music/Saturate.h"
#include "smf/ImportDialogRules.h"

namespace korrin {
namespace {

// Every occurrence of `from` in `text` replaced by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t found = text.find(from, at);
        // When nothing more is found, the count is clamped to the end of the text, so this appends
        // the tail.
        out.append(text.substr(at, found - at));
        if (found == std::string_view::npos) {
            return out;
        }
        out.append(to);
        // Continues behind the match, so inserted text is not searched again.
        at = found + from.size();
    }
}

} // namespace

void EditorModel::NoteLenChosen(int row) {
    switch (row) {
    case 0:
        noteLen_ = 1;
        break;
    case 1:
        noteLen_ = 2;
        break;
    case 2:
        noteLen_ = 4;
        break;
    // Any other row keeps the present factor.
    default:
        break;
    }
}

EditorModel::KeyRelease EditorModel::KeyReleased(std::string_view text, std::size_t caret, int note,
                                                 double heldMs, bool soundOnly) {
    const NoteText::KeyName key = NoteText::NameOf(note);
    KeyRelease release{NoteText::KeyLabel(key, heldMs), std::nullopt};
    if (!soundOnly) {
        // The hold time only affects the label; the inserted text depends on the key and the text
        // around the caret.
        release.insertion = NoteText::ForKey(text, caret, key);
    }
    return release;
}

MusicBox::EntrySpan EditorModel::EntriesToPlay(const MusicBox& box, const PlayRange& range) {
    if (!range.fromCaret) {
        return {1, box.EntryCount()};
    }
    // Parsed whole, so the entries carry the octave and length in force where they start.
    return range.selection ? box.EntriesStartingIn(range.begin, range.end)
                           : box.EntriesFrom(range.begin);
}

std::optional<std::size_t> EditorModel::NoteBeside(const MusicBox& box, std::size_t caret,
                                                   bool forward) {
    const std::size_t count = box.EntryCount();
    const auto starts = [&box](std::size_t entry) { return box.SourceRangeOf(entry).begin; };
    // Entries come in the order of their text, so the first one past the caret is found by
    // halving even in a text of millions of notes.
    std::size_t low = 1;
    // Entries count from 1, and count + 1 stands for "none past the caret".
    std::size_t high = count + 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // An entry starting exactly at the caret is skipped in both directions. With starts 0, 2,
        // 4 and the caret at 2, forward ends at entry 3 and backward at entry 1.
        const bool past = forward ? starts(middle) > caret : starts(middle) >= caret;
        if (past) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    const auto isNote = [&box](std::size_t entry) {
        // Passes over rests, and entries that have no text of their own to step to.
        return box.Velocity()[entry] > 0 && !box.SourceRangeOf(entry).empty();
    };
    if (forward) {
        for (std::size_t entry = low; entry <= count; ++entry) {
            if (isNote(entry)) {
                return entry;
            }
        }
        return std::nullopt;
    }
    // Tests before decrementing, so the body runs from low - 1 down to 1 and the unsigned index
    // never wraps.
    for (std::size_t entry = low; entry-- > 1;) {
        if (isNote(entry)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<EditorModel::ImportTakeOver> EditorModel::TakeImportResult(std::string_view result) {
    const std::optional<ImportResultFields> fields = DecodeImportResultText(result);
    if (!fields) {
        return std::nullopt;
    }
    ImportTakeOver takeOver;
    takeOver.musicBytes = fields->music.size();
    takeOver.tempo = MusicBox::CalcBPM2TEMPO(LeadingNumber(fields->bpm));
    // A missing or out-of-range program leaves the row unset, but the music and tempo are still
    // taken over.
    if (!fields->program.empty()) {
        // Saturating keeps a huge number huge, so it fails the range check instead of wrapping
        // into a valid row.
        const std::int32_t row = SaturateToInt32(LeadingNumber(fields->program));
        if (row >= 0 && row < kInstrumentRows) {
            takeOver.instrumentRow = row;
        }
    }
    return takeOver;
}

std::string EditorModel::ApplyStatement(std::string_view music, int tempo, std::string_view eom) {
    std::string cleaned = ReplaceAll(ReplaceAll(music, "\r\n", eom), "\r", eom);
    cleaned = ReplaceAll(cleaned, "\n", eom);
    // ReplaceAll would find an empty `from` at the same place forever, so an empty `eom` must not
    // reach it.
    if (!eom.empty()) {
        cleaned = ReplaceAll(cleaned, eom, "");
    }
    cleaned = ReplaceAll(cleaned, " ", "");
    std::string statement = "TEMPO " + std::to_string(tempo);
    // This `eom` is added after the cleaning, so it stays as the separator between the two
    // statements.
    statement.append(eom).append("MUSIC \"").append(cleaned).append("\"");
    return statement;
}

} // namespace korrin
