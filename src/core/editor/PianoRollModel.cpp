/*
 * Turns the arrays of one parse into entries laid out by time and pitch, and answers what lies at
 * a point, in a strip or at a text position. Reset fills parallel vectors once; start times stay
 * at speed 1.0 and text ranges stay in parse positions, so speed, zoom and text edits are applied
 * only when a query asks. Pixel queries go through MsOfX and the speed to a binary search over
 * startMs_. Text queries go through ToCurrent or ToParse, which replay the edits TextReplaced has
 * collected. The searches rely on start times and text beginnings never decreasing, which Reset
 * ensures.
 */
#include "editor/PianoRollModel.h"

#include <algorithm>
#include <cmath>

namespace korrin {
namespace {

enum Flag : std::uint8_t {
    kRest = 1,
    kMarked = 2,
    kEdited = 4,
    // Without this bit the range in sources_ is only a place in the order, not text the entry was
    // made from.
    kHasText = 8,
};

} // namespace

void PianoRollModel::Clear() {
    // One start time stays even with no entries: startMs_ is always one longer than the other
    // vectors, and ContentWidth reads its last value unconditionally.
    startMs_.assign(1, 0);
    pitch_.clear();
    flags_.clear();
    sources_.clear();
    edits_.clear();
    textKnown_ = true;
    notePitches_.reset();
}

void PianoRollModel::Reset(Parse parse) {
    Clear();
    if (parse.pitch == nullptr || parse.velocity == nullptr || parse.duration == nullptr ||
        parse.pitch->empty()) {
        return;
    }
    const std::size_t count = std::min({parse.pitch->size(), parse.velocity->size(),
                                        parse.duration->size(), parse.sources.size()}) -
                              1;
    startMs_.reserve(count + 1);
    pitch_.reserve(count);
    flags_.reserve(count);
    sources_.reserve(count);
    std::int64_t at = 0;
    std::size_t textEnd = 0;
    std::size_t mark = 0;
    std::size_t markReach = 0; // the furthest end of the marks that begin before this entry ends
    for (std::size_t entry = 1; entry <= count; ++entry) {
        // A negative duration counts as 0, so the start times never decrease. Durations 375, 0 and
        // 750 give the starts 0, 375, 375 and 1125, the last being the end of the roll.
        at += std::max<std::int32_t>((*parse.duration)[entry], 0);
        startMs_.push_back(at);
        pitch_.push_back((*parse.pitch)[entry]);
        std::uint8_t flags = (*parse.velocity)[entry] > 0 ? 0 : kRest;
        if (flags == 0) {
            const std::int32_t row = std::clamp(pitch_.back(), kLowestRow, kHighestRow);
            PitchRange& range =
                notePitches_ ? *notePitches_ : notePitches_.emplace(PitchRange{row, row});
            range.lowest = std::min(range.lowest, row);
            range.highest = std::max(range.highest, row);
        }
        SourceRange source = parse.sources[entry];
        if (source.empty()) {
            // Kept in text order, so that positions can be searched for.
            source = {textEnd, textEnd};
        } else {
            flags |= kHasText;
            textEnd = std::max(textEnd, source.end);
            // A range that begins before its predecessor is cut to the predecessor's beginning,
            // because EntryAtText and MarkEdited search by beginning.
            source.begin = std::max(source.begin, sources_.empty() ? 0 : sources_.back().begin);
            // `mark` carries on from entry to entry, so the marks are walked once in all. An empty
            // mark counts as one unit long: a mark at 6 of length 0 reaches 7 and still marks an
            // entry with the text [5, 8).
            for (; mark < parse.marks.size() && parse.marks[mark].begin < source.end; ++mark) {
                const SourceRange& range = parse.marks[mark];
                markReach = std::max(markReach, std::max(range.end, range.begin + 1));
            }
            if (markReach > source.begin) {
                flags |= kMarked;
            }
        }
        flags_.push_back(flags);
        sources_.push_back(source);
    }
}

void PianoRollModel::TakeEntriesFrom(PianoRollModel& built) {
    startMs_ = std::move(built.startMs_);
    pitch_ = std::move(built.pitch_);
    flags_ = std::move(built.flags_);
    sources_ = std::move(built.sources_);
    // The edits and textKnown_ come along because they relate to the parse these entries were
    // built from; this model's own edits are replaced.
    edits_ = std::move(built.edits_);
    textKnown_ = built.textKnown_;
    notePitches_ = built.notePitches_;
    // The moved-from vectors must not be used as they are; this gives `built` its single start
    // time back.
    built.Clear();
}

void PianoRollModel::setSpeed(double speed) {
    // Zero would be a divisor in every heard time, and NaN fails the comparison, so both leave the
    // old speed in place.
    if (speed > 0.0 && std::isfinite(speed)) {
        speed_ = speed;
    }
}

void PianoRollModel::setPixelsPerSecond(double pixels) {
    // An infinite zoom is ignored rather than clamped to the maximum. The lower bound also keeps
    // the divisor in MsOfX above zero.
    if (std::isfinite(pixels)) {
        pixelsPerSecond_ = std::clamp(pixels, kMinPixelsPerSecond, kMaxPixelsPerSecond);
    }
}

void PianoRollModel::setRowHeight(double height) {
    if (height > 0.0 && std::isfinite(height)) {
        rowHeight_ = height;
    }
}

double PianoRollModel::XOfMs(double heardMs) const {
    return heardMs * pixelsPerSecond_ / 1000.0;
}

double PianoRollModel::MsOfX(double x) const {
    return x * 1000.0 / pixelsPerSecond_;
}

double PianoRollModel::ContentWidth() const {
    return XOfMs(static_cast<double>(startMs_.back()) / speed_);
}

double PianoRollModel::YOfPitch(std::int32_t pitch) const {
    // Rows count down from the highest pitch: with rows 8 high, pitch 127 is at 0 and pitch 60 at
    // 67 * 8 = 536.
    return (kHighestRow - std::clamp(pitch, kLowestRow, kHighestRow)) * rowHeight_;
}

std::int32_t PianoRollModel::PitchAtY(double y) const {
    const double row = std::floor(y / rowHeight_);
    // Written as a negation so that NaN ends here too, before the conversion to an integer. With
    // rows 8 high, y = 20 falls in row 2, which is pitch 125.
    if (!(row > 0.0)) {
        return kHighestRow;
    }
    if (row >= kRows) {
        return kLowestRow;
    }
    return kHighestRow - static_cast<std::int32_t>(row);
}

PianoRollModel::Note PianoRollModel::NoteOf(std::size_t entry) const {
    const std::size_t i = entry - 1;
    Note note;
    note.entry = entry;
    note.pitch = pitch_[i];
    note.rest = (flags_[i] & kRest) != 0;
    note.marked = (flags_[i] & kMarked) != 0;
    note.edited = (flags_[i] & kEdited) != 0;
    note.edge = note.pitch < kLowestRow    ? Edge::Below
                : note.pitch > kHighestRow ? Edge::Above
                                           : Edge::Inside;
    note.startMs = static_cast<double>(startMs_[i]) / speed_;
    note.lengthMs = static_cast<double>(startMs_[i + 1] - startMs_[i]) / speed_;
    // A rest keeps the zero-sized default rectangle, which contains no point.
    if (!note.rest) {
        note.rect = {XOfMs(note.startMs), YOfPitch(note.pitch), XOfMs(note.lengthMs), rowHeight_};
    }
    return note;
}

SourceRange PianoRollModel::TextOf(std::size_t entry) const {
    const std::size_t i = entry - 1;
    if (!textKnown_ || (flags_[i] & kHasText) == 0) {
        return {};
    }
    // Both ends are moved separately. If a deletion covered the whole text, both land on its
    // position and the range comes out empty.
    const std::size_t begin = ToCurrent(sources_[i].begin);
    const std::size_t end = ToCurrent(sources_[i].end);
    return begin < end ? SourceRange{begin, end} : SourceRange{};
}

// The index of the entry that is heard at `rawMs` (speed 1.0), EntryCount() past the end.
std::size_t PianoRollModel::IndexAtMs(double rawMs) const {
    // The first start after `rawMs`, less one. With the starts 0, 375, 375 and 1125, time 375
    // gives index 2, passing over the entry that lasts 0 ms, and 1125 gives 3, the entry count.
    const auto after = std::upper_bound(
        startMs_.begin(), startMs_.end(), rawMs,
        [](double ms, std::int64_t start) { return ms < static_cast<double>(start); });
    if (after == startMs_.begin()) {
        return 0;
    }
    return static_cast<std::size_t>(after - startMs_.begin()) - 1;
}

PianoRollModel::Span PianoRollModel::EntriesInX(double x0, double x1) const {
    const double from = MsOfX(x0) * speed_;
    const double to = MsOfX(x1) * speed_;
    const std::size_t count = EntryCount();
    if (count == 0 || !(to > from)) {
        return {};
    }
    // Entry i lasts [startMs_[i], startMs_[i + 1]): the first that ends after `from`...
    const auto firstEnd =
        std::upper_bound(startMs_.begin() + 1, startMs_.end(), from,
                         [](double ms, std::int64_t end) { return ms < static_cast<double>(end); });
    // ...to the last that starts before `to`.
    const auto lastStart = std::lower_bound(
        startMs_.begin(), startMs_.end() - 1, to,
        [](std::int64_t start, double ms) { return static_cast<double>(start) < ms; });
    Span span;
    // An index into startMs_ serves as an entry number here: entry n ends at startMs_[n], and the
    // number of entries starting before `to` is the number of the last one. With the starts 0,
    // 375, 375 and 1125, the strip from 300 to 400 ms gives 1 to 3. A strip past the end gives
    // first 4 and last 3, which is empty.
    span.first = static_cast<std::size_t>(firstEnd - startMs_.begin());
    span.last = static_cast<std::size_t>(lastStart - startMs_.begin());
    return span;
}

std::optional<std::size_t> PianoRollModel::NoteAt(double x, double y) const {
    const std::size_t i = IndexAtMs(MsOfX(x) * speed_);
    if (i >= EntryCount() || x < 0.0) {
        return std::nullopt;
    }
    const Note note = NoteOf(i + 1);
    if (note.rest || !note.rect.contains(x, y)) {
        return std::nullopt;
    }
    return i + 1;
}

std::optional<SourceRange> PianoRollModel::TextAcross(double x0, double x1) const {
    const double from = std::min(x0, x1);
    // A click without a drag has equal ends, for which EntriesInX returns nothing; the tiny width
    // lets it find the entry under the point.
    const double to = std::max(std::max(x0, x1), from + 1e-6);
    const Span span = EntriesInX(from, to);
    std::optional<SourceRange> text;
    for (std::size_t entry = span.first; entry <= span.last; ++entry) {
        const SourceRange range = TextOf(entry);
        if (!range.empty()) {
            text = SourceRange{range.begin, range.end};
            break;
        }
    }
    // Runs only if the first loop found text, so it stops at that entry at the latest and `entry`
    // never counts down past the span.
    for (std::size_t entry = span.last; text && entry >= span.first; --entry) {
        const SourceRange range = TextOf(entry);
        if (!range.empty()) {
            text->end = std::max(text->end, range.end);
            break;
        }
    }
    return text;
}

std::optional<std::size_t> PianoRollModel::EntryAtText(std::size_t position) const {
    if (!textKnown_ || sources_.empty()) {
        return std::nullopt;
    }
    const std::size_t at = ToParse(position);
    auto after = std::upper_bound(
        sources_.begin(), sources_.end(), at,
        [](std::size_t value, const SourceRange& range) { return value < range.begin; });
    // Entry i is at index i - 1. Entries without text are stepped over, back to the nearest one
    // that has some.
    for (auto i = static_cast<std::size_t>(after - sources_.begin()); i > 0; --i) {
        if ((flags_[i - 1] & kHasText) != 0) {
            return i;
        }
    }
    return std::nullopt;
}

double PianoRollModel::BarWidth() const {
    // At speed 1.0 and 120 pixels per second a bar lasts 1500 ms and is 180 pixels wide; at speed
    // 2.0 it is 90.
    return XOfMs(double{kBeatsPerBar} * kQuarterMs / speed_);
}

std::vector<PianoRollModel::Bar> PianoRollModel::BarsInX(double x0, double x1,
                                                         double minSpacing) const {
    std::vector<Bar> bars;
    const double width = BarWidth();
    if (!(width > 0.0) || !(x1 >= x0)) {
        return bars;
    }
    std::int64_t step = 1;
    // A width of 180 and a spacing of 400 give step 4, or 720 pixels. The upper limit ends the
    // doubling even for a spacing that can't be reached.
    while (width * static_cast<double>(step) < minSpacing && step < (std::int64_t{1} << 40)) {
        step *= 2;
    }
    const double stride = width * static_cast<double>(step);
    // Rounded up to a multiple of `step`, so scrolling keeps the same bars in view instead of
    // picking others. With a stride of 720, x0 = 800 starts at bar 8.
    const auto first = static_cast<std::int64_t>(std::ceil(std::max(x0, 0.0) / stride)) * step;
    for (std::int64_t number = first; static_cast<double>(number) * width <= x1; number += step) {
        bars.push_back({number, static_cast<double>(number) * width});
    }
    return bars;
}

void PianoRollModel::TextReplaced(std::size_t position, std::size_t removed, std::size_t added) {
    if (!textKnown_ || (removed == 0 && added == 0)) {
        return;
    }
    // Every position conversion walks the whole list, so its length is limited. The flags set so
    // far stay.
    if (edits_.size() >= kMaxPendingEdits) {
        // Until the next parse the text is not followed; drawing goes on as before.
        textKnown_ = false;
        edits_.clear();
        return;
    }
    // `position` is in the text before this change, so it has to be converted before the change
    // joins the list.
    const std::size_t begin = ToParse(position);
    const std::size_t end = removed > 0 ? ToParse(position + removed) : begin;
    MarkEdited(begin, end);
    edits_.push_back({position, removed, added});
}

// Entries whose text overlaps parsed positions [begin, end), or, for an insertion
// (begin == end), whose text it falls inside.
void PianoRollModel::MarkEdited(std::size_t begin, std::size_t end) {
    // The last entry beginning before `end` (or at it, for an insertion) and back while they
    // reach past `begin`.
    auto after = std::lower_bound(
        sources_.begin(), sources_.end(), end,
        [](const SourceRange& range, std::size_t value) { return range.begin < value; });
    // An insertion marks an entry only when strictly inside its text: for [5, 8) one at 6 or 7
    // does, one at 5 or 8 doesn't.
    for (auto i = static_cast<std::size_t>(after - sources_.begin()); i > 0; --i) {
        const SourceRange& source = sources_[i - 1];
        if ((flags_[i - 1] & kHasText) == 0) {
            continue;
        }
        if (source.end <= begin) {
            // Texts never overlap, so none further back reaches `begin`.
            break;
        }
        flags_[i - 1] |= kEdited;
    }
}

std::size_t PianoRollModel::ToCurrent(std::size_t parsePosition) const {
    std::size_t at = parsePosition;
    // Oldest first, since each edit's position is in the text its predecessors left. For 3 units
    // at 10 replaced by 5, position 13 becomes 15, while 12 lay in the replaced part and falls
    // back to 10.
    for (const Edit& edit : edits_) {
        if (at >= edit.position + edit.removed) {
            at = at - edit.removed + edit.added;
        } else if (at > edit.position) {
            at = edit.position;
        }
    }
    return at;
}

std::size_t PianoRollModel::ToParse(std::size_t position) const {
    std::size_t at = position;
    // Newest first, undoing the edits one by one. For 3 units at 10 replaced by 5, position 15
    // goes back to 13, and 12, inside the new text, becomes 10.
    for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
        if (at >= edit->position + edit->added) {
            at = at - edit->added + edit->removed;
        } else if (at > edit->position) {
            at = edit->position;
        }
    }
    return at;
}

} // namespace korrin
