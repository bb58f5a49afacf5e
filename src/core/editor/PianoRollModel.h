#pragma once

#include "music/SourceRange.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korrin {

// The geometry of a piano roll of one parse of a music string: time runs to the right in the
// milliseconds heard at the playback speed, pitch upwards, one row per MIDI note 0-127 (notes
// outside that range lie on the edge row and say so). Entries are numbered as the parser
// numbers them (1..n); a rest is an entry with no rectangle.
//
// Text positions are in whatever unit the caller's text uses (the editor: UTF-16 units); edits
// made after the parse are kept as a short list and applied to positions as they are asked
// for, so that a keystroke in a long text costs no walk over the entries.
class PianoRollModel {
public:
    static constexpr std::int32_t kLowestRow = 0;
    static constexpr std::int32_t kHighestRow = 127;
    static constexpr std::int32_t kRows = kHighestRow - kLowestRow + 1;
    // A quarter note is what the length digit 4 lasts at speed 1.0; a bar holds four.
    static constexpr std::int32_t kQuarterMs = 375;
    static constexpr std::int32_t kBeatsPerBar = 4;
    static constexpr double kMinPixelsPerSecond = 2.0;
    static constexpr double kMaxPixelsPerSecond = 2000.0;
    static constexpr double kDefaultPixelsPerSecond = 120.0;
    static constexpr double kDefaultRowHeight = 8.0;

    // One parse: `pitch`, `velocity` and `duration` as the parser's arrays (entry 0 a
    // placeholder), `sources` the text that made each entry (same numbering), `marks` the
    // ranges of the text a diagnostic points at, in text order. All positions in the caller's
    // unit.
    struct Parse {
        const std::vector<std::int32_t>* pitch = nullptr;
        const std::vector<std::int32_t>* velocity = nullptr;
        const std::vector<std::int32_t>* duration = nullptr;
        std::vector<SourceRange> sources;
        std::vector<SourceRange> marks;
    };
    void Reset(Parse parse);
    void Clear();
    // Takes over the entries `built` was Reset with (moved, not copied: a model of a long text
    // can be made on another thread), keeping this model's speed, zoom and row height.
    void TakeEntriesFrom(PianoRollModel& built);

    std::size_t EntryCount() const { return pitch_.size(); }
    // The lowest and highest pitch of the notes (not rests), clamped to the rows; nothing
    // without notes.
    struct PitchRange {
        std::int32_t lowest = kLowestRow;
        std::int32_t highest = kHighestRow;
    };
    std::optional<PitchRange> NotePitches() const { return notePitches_; }

    // Heard milliseconds = milliseconds at speed 1.0 / speed. Not positive: left as it is.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Horizontal zoom, clamped to kMinPixelsPerSecond..kMaxPixelsPerSecond.
    void setPixelsPerSecond(double pixels);
    double pixelsPerSecond() const { return pixelsPerSecond_; }
    void setRowHeight(double height);
    double rowHeight() const { return rowHeight_; }

    double ContentWidth() const;
    double ContentHeight() const { return rowHeight_ * kRows; }
    // Where time `ms` (heard) lies, and back.
    double XOfMs(double heardMs) const;
    double MsOfX(double x) const;
    // The top of the row of `pitch` (clamped to the rows).
    double YOfPitch(std::int32_t pitch) const;
    // The pitch whose row holds `y` (clamped to the rows).
    std::int32_t PitchAtY(double y) const;

    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool contains(double px, double py) const {
            return px >= x && px < x + width && py >= y && py < y + height;
        }
    };
    // Where a note lies outside the rows, if it does.
    enum class Edge : std::uint8_t { Inside, Below, Above };
    struct Note {
        std::size_t entry = 0;
        std::int32_t pitch = 0;
        bool rest = false;
        bool marked = false; // made from text a diagnostic points at
        bool edited = false; // its text was edited after the parse
        Edge edge = Edge::Inside;
        Rect rect;           // width 0 for a note that lasts 0 ms; empty for a rest
        double startMs = 0;  // heard
        double lengthMs = 0; // heard
    };
    // `entry` must be 1..EntryCount().
    Note NoteOf(std::size_t entry) const;
    // The entry's text as the text is now (after the edits); empty when it had none or when an
    // edit removed all of it.
    SourceRange TextOf(std::size_t entry) const;

    // Entries first..last (inclusive); empty when last < first.
    struct Span {
        std::size_t first = 1;
        std::size_t last = 0;
        bool empty() const { return last < first; }
    };
    // The entries that lie (even partly) in [x0, x1): what a paint of that strip draws.
    Span EntriesInX(double x0, double x1) const;
    // The note (not a rest) whose rectangle holds the point.
    std::optional<std::size_t> NoteAt(double x, double y) const;
    // The text of the entries a drag from x0 to x1 (either way) crosses: from the start of the
    // first to the end of the last that have text.
    std::optional<SourceRange> TextAcross(double x0, double x1) const;
    // The entry the caret at text position `position` (in the text as it is now) stands on:
    // the last whose text begins at or before it. Nothing before the first.
    std::optional<std::size_t> EntryAtText(std::size_t position) const;

    // Bar lines within [x0, x1], every `step`-th bar so that lines lie at least
    // `minSpacing` pixels apart (step a power of two).
    struct Bar {
        std::int64_t number = 0; // 0 at the start
        double x = 0;
    };
    std::vector<Bar> BarsInX(double x0, double x1, double minSpacing) const;
    double BarWidth() const;

    // The text was changed after the parse: at `position`, `removed` units became `added`.
    void TextReplaced(std::size_t position, std::size_t removed, std::size_t added);
    std::size_t pendingEdits() const { return edits_.size(); }
    // False once more edits came than are kept (kMaxPendingEdits): text positions are not
    // known until the next Reset.
    bool textKnown() const { return textKnown_; }
    static constexpr std::size_t kMaxPendingEdits = 1024;

private:
    struct Edit {
        std::size_t position = 0;
        std::size_t removed = 0;
        std::size_t added = 0;
    };
    std::size_t IndexAtMs(double rawMs) const;
    std::size_t ToCurrent(std::size_t parsePosition) const;
    std::size_t ToParse(std::size_t position) const;
    void MarkEdited(std::size_t begin, std::size_t end);

    // Index i is entry i + 1.
    std::vector<std::int64_t> startMs_ = {0}; // at speed 1.0; one more: the end of the last
    std::vector<std::int32_t> pitch_;
    std::vector<std::uint8_t> flags_;
    std::vector<SourceRange> sources_; // positions in the parsed text; never decreasing
    std::vector<Edit> edits_;          // since the parse, in the order they were made
    bool textKnown_ = true;
    std::optional<PitchRange> notePitches_;
    double speed_ = 1.0;
    double pixelsPerSecond_ = kDefaultPixelsPerSecond;
    double rowHeight_ = kDefaultRowHeight;
};

} // namespace korrin
