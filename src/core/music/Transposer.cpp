#include "music/Transposer.h"

#include "music/MusicBox.h"
#include "music/Notation.h"
#include "music/PreparedMusicText.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace korrin {
namespace {

constexpr std::int64_t kOctave = Notation::kSemitonesPerOctave;

unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

std::int64_t ClampedOctave(std::int64_t octave) {
    return std::clamp<std::int64_t>(octave, Notation::kLowestOctave, Notation::kHighestOctave);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The letters of the twelve pitch classes from C, written with a sharp and with a flat (the
// natural ones the same both ways), and whether the class needs an accidental at all.
constexpr std::array<char, 12> kSharpLetter = {'C', 'C', 'D', 'D', 'E', 'F',
                                               'F', 'G', 'G', 'A', 'A', 'B'};
constexpr std::array<char, 12> kFlatLetter = {'C', 'D', 'D', 'E', 'E', 'F',
                                              'G', 'G', 'A', 'A', 'B', 'B'};
constexpr std::array<bool, 12> kNeedsAccidental = {false, true,  false, true,  false, false,
                                                   true,  false, true,  false, true,  false};

// An octave mark of the range undone: deleted, or for an "O" its digit rewritten.
struct UndoneMark {
    std::size_t pos;
    char digit; // 0: delete
};

// An octave command inside the transposed bytes since the last note: what a later octave
// change may undo or rewrite rather than add marks of its own.
struct OctaveMark {
    enum class Kind { Up, Down, Absolute } kind;
    std::size_t pos; // the mark's byte; for "O" and a digit, the digit's
};

// How the text writes accidentals: sharps with "#" or "+", flats with "-" or "$", and which
// of the two a note written without one should get when it needs one.
struct Spelling {
    char sharp = '#';
    char flat = '-';
    bool flats = false;
};

bool IsSharpMark(char c) {
    return c == '#' || c == '+';
}

// One rewrite of the text: a scan with the parser's rules that follows two octaves, the one
// the original text is in (`oldOctave_`) and the one the rewritten text will be in at the same
// point (`newOctave_`), and plans the edits that move each note in range.
class Rewrite {
public:
    Rewrite(std::string_view text, std::size_t begin, std::size_t end, std::int32_t semitones,
            bool cautious)
        : text_(text), prepared_(text, true), begin_(begin), end_(end), semitones_(semitones),
          cautious_(cautious) {}

    Transposer::Result Run();
    // Per entry the parser makes (notes and rests in order): whether it was moved.
    const std::vector<bool>& Moved() const { return moved_; }

private:
    std::size_t OriginOf(std::size_t prepared) const {
        return prepared_.OriginalRange(prepared, prepared + 1).begin;
    }
    std::size_t FirstPreparedAtOrAfter(std::size_t original) const;
    // Whether prepared byte `at` is one that a note letter or a length digit before it would
    // take as its own (an accidental or a dot).
    bool JoinsPrevious(std::size_t at) const {
        const std::string& p = prepared_.text();
        return at < p.size() && (p[at] == '+' || p[at] == '-' || p[at] == Notation::kDot);
    }
    void CountSpelling();
    template <typename Visit> void Scan(Visit visit);
    void OnOctave(OctaveMark::Kind kind, std::size_t at, bool inRange, bool rewritable);
    void OnNote(std::size_t at, std::int32_t semitone, std::int32_t accidental, bool inRange);
    void MoveNote(std::size_t at, std::int32_t accidental, std::int64_t pitch);
    void CloseRange(std::size_t stopPrepared);
    void PutBackOctave();
    void ReachOctave(std::int64_t target, std::size_t insertAt);
    // Replaces bytes [pos, pos + removed) of the original by `added`. Edits come in the order
    // of the text, so the result is written as they come, never held as a list.
    void AddEdit(std::size_t pos, std::size_t removed, std::string_view added);
    Transposer::Result Finish();

    std::string_view text_;
    PreparedMusicText prepared_;
    std::size_t begin_;
    std::size_t end_;
    std::int32_t semitones_;
    // Never deletes a mark nor writes a lower-case "e": either could, in contrived texts, join
    // the bytes around it into "(rest)".
    bool cautious_;

    std::size_t preparedBegin_ = 0;
    std::size_t preparedEnd_ = 0;
    std::int64_t oldOctave_ = 0;
    std::int64_t newOctave_ = 0;
    Spelling spelling_;
    std::vector<OctaveMark> marks_;
    std::string out_;
    std::size_t copied_ = 0; // original bytes up to here are in out_
    std::size_t grown_ = 0;
    std::size_t shrunk_ = 0;
    bool outOfOrder_ = false;
    std::vector<UndoneMark> undone_;
    std::vector<Transposer::KeptNote> kept_;
    std::vector<bool> moved_;
    bool closed_ = false;
    bool putBackPending_ = false;
    std::int64_t octaveAtStop_ = 0;
    std::int64_t newOctaveAtStop_ = 0;
    std::size_t stop_ = 0; // original byte where a put-back octave mark goes
};

std::size_t Rewrite::FirstPreparedAtOrAfter(std::size_t original) const {
    std::size_t low = PreparedMusicText::kPrefix.size();
    std::size_t high = prepared_.text().size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (OriginOf(mid) < original) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// The scan of MusicBox::ParseLine, reduced to what moves notes: octave commands, notes with
// their accidentals, and the bytes those consume. Rests are reported as notes without a
// letter so that entries can be counted.
template <typename Visit> void Rewrite::Scan(Visit visit) {
    const std::string& p = prepared_.text();
    const std::size_t size = p.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t start = i;
        const unsigned char command = UpperAscii(static_cast<unsigned char>(p[i]));
        ++i;
        if (command == Notation::kOctaveCommand) {
            i += i < size ? 1u : 0u;
        } else if (Notation::LetterSemitone(command) >= 0) {
            if (i < size && (p[i] == '+' || p[i] == '-')) {
                ++i;
            }
        } else if (IsDigit(command)) {
            i += i < size && p[i] == Notation::kDot ? 1u : 0u;
        }
        visit(start, i, command);
    }
}

void Rewrite::CountSpelling() {
    std::array<std::size_t, 4> counts{}; // '#', '+', '-', '$'
    Scan([&](std::size_t start, std::size_t stop, unsigned char command) {
        if (Notation::LetterSemitone(command) < 0 || stop - start != 2) {
            return;
        }
        switch (text_[OriginOf(start + 1)]) {
        case '#':
            ++counts[0];
            break;
        case '+':
            ++counts[1];
            break;
        case '-':
            ++counts[2];
            break;
        default:
            ++counts[3];
            break;
        }
    });
    spelling_.sharp = counts[1] > counts[0] ? '+' : '#';
    spelling_.flat = counts[3] > counts[2] ? '$' : '-';
    spelling_.flats = counts[2] + counts[3] > counts[0] + counts[1];
}

Transposer::Result Rewrite::Run() {
    CountSpelling();
    out_.reserve(text_.size() + text_.size() / 8);
    preparedBegin_ = FirstPreparedAtOrAfter(begin_);
    preparedEnd_ = std::max(preparedBegin_, FirstPreparedAtOrAfter(end_));
    std::size_t lastInRangeStop = 0;
    const std::string& p = prepared_.text();
    Scan([&](std::size_t start, std::size_t stop, unsigned char command) {
        const bool inRange = start >= preparedBegin_ && start < preparedEnd_;
        if (start >= preparedEnd_ && !closed_) {
            CloseRange(lastInRangeStop);
        }
        if (inRange) {
            lastInRangeStop = stop;
        }
        switch (command) {
        // "H" and "L" are letters the user chose; only ">" and "<" are dropped or added.
        // A mark whose deletion would join what is around it ("C>#", "4>.") stays too.
        case Notation::kOctaveUp:
        case 'H':
            OnOctave(OctaveMark::Kind::Up, start, inRange,
                     command == Notation::kOctaveUp && !JoinsPrevious(stop));
            break;
        case Notation::kOctaveDown:
        case 'L':
            OnOctave(OctaveMark::Kind::Down, start, inRange,
                     command == Notation::kOctaveDown && !JoinsPrevious(stop));
            break;
        case Notation::kOctaveCommand: {
            const bool digit =
                stop - start == 2 && IsDigit(static_cast<unsigned char>(p[start + 1]));
            const std::int64_t value = digit ? p[start + 1] - '0' : 0;
            oldOctave_ = newOctave_ = ClampedOctave(value + Notation::kOctaveDigitOffset);
            OnOctave(OctaveMark::Kind::Absolute, start + 1, inRange, digit);
            break;
        }
        case 'M':
            oldOctave_ = ClampedOctave(oldOctave_ + 3);
            newOctave_ = ClampedOctave(newOctave_ + 3);
            OnOctave(OctaveMark::Kind::Absolute, start, inRange, false);
            break;
        case Notation::kRestLetter:
        case Notation::kRest:
            moved_.push_back(false);
            break;
        default:
            if (const std::int32_t semitone = Notation::LetterSemitone(command); semitone >= 0) {
                const std::int32_t accidental =
                    stop - start == 2 ? (p[start + 1] == '+' ? 1 : -1) : 0;
                OnNote(start, semitone, accidental, inRange);
            }
            break;
        }
    });
    if (!closed_) {
        CloseRange(lastInRangeStop);
    }
    return Finish();
}

void Rewrite::OnOctave(OctaveMark::Kind kind, std::size_t at, bool inRange, bool rewritable) {
    if (kind == OctaveMark::Kind::Up) {
        ++oldOctave_;
        ++newOctave_;
    } else if (kind == OctaveMark::Kind::Down) {
        --oldOctave_;
        --newOctave_;
    }
    if (putBackPending_ && oldOctave_ - newOctave_ == 0) {
        putBackPending_ = false; // an "O" after the range set both octaves alike
    }
    if (!inRange) {
        return;
    }
    if (rewritable && (kind == OctaveMark::Kind::Absolute || !cautious_)) {
        marks_.push_back({kind, at < PreparedMusicText::kPrefix.size() ? 0 : OriginOf(at)});
    } else {
        marks_.clear();
    }
}

void Rewrite::OnNote(std::size_t at, std::int32_t semitone, std::int32_t accidental, bool inRange) {
    const std::int64_t pitch = kOctave * oldOctave_ + semitone + accidental;
    if (putBackPending_) {
        PutBackOctave();
    }
    const std::int64_t moved = pitch + semitones_;
    const bool fits = std::abs(semitones_) <= Transposer::kMaxSemitones &&
                      moved >= Transposer::kLowestPitch && moved <= Transposer::kHighestPitch;
    moved_.push_back(inRange && fits);
    if (!inRange) {
        return;
    }
    if (!fits) {
        kept_.push_back({OriginOf(at), pitch});
        ReachOctave(oldOctave_, OriginOf(at));
    } else {
        MoveNote(at, accidental, moved);
    }
    marks_.clear();
}

// Writes the note of prepared byte `at` as `pitch`, in the spelling the note or the text uses,
// after whatever octave change it needs.
void Rewrite::MoveNote(std::size_t at, std::int32_t accidental, std::int64_t pitch) {
    const std::size_t letterAt = OriginOf(at);
    ReachOctave(FloorDiv(pitch, kOctave), letterAt);
    const auto pitchClass = static_cast<std::size_t>(pitch % kOctave);
    const bool flat = accidental < 0 || (accidental == 0 && spelling_.flats);
    const char oldLetter = text_[letterAt];
    const bool lower = oldLetter >= 'a' && oldLetter <= 'z';
    char letter = flat ? kFlatLetter[pitchClass] : kSharpLetter[pitchClass];
    if (lower && !(cautious_ && letter == 'E')) {
        letter = static_cast<char>(letter - 'A' + 'a');
    }
    const std::size_t markAt = accidental != 0 ? OriginOf(at + 1) : 0;
    // The letter and its mark; an empty mark when the new pitch needs none.
    std::array<char, 2> written = {letter, 0};
    std::size_t markSize = 0;
    if (kNeedsAccidental[pitchClass]) {
        const bool ownMark = accidental != 0 && IsSharpMark(text_[markAt]) == !flat;
        written[1] = ownMark ? text_[markAt] : (flat ? spelling_.flat : spelling_.sharp);
        markSize = 1;
    }
    if (accidental == 0) {
        if (markSize != 0 || letter != oldLetter) {
            AddEdit(letterAt, 1, std::string_view(written.data(), 1 + markSize));
        }
        return;
    }
    if (letter != oldLetter) {
        AddEdit(letterAt, 1, std::string_view(written.data(), 1));
    }
    if (markSize == 0 && JoinsPrevious(at + 2)) {
        // Without its accidental the letter would take the stray one after it; an octave up
        // and down between them keeps that one stray.
        AddEdit(markAt, 1, "><");
    } else if (markSize == 0 || written[1] != text_[markAt]) {
        AddEdit(markAt, 1, std::string_view(written.data() + 1, markSize));
    }
}

void Rewrite::AddEdit(std::size_t pos, std::size_t removed, std::string_view added) {
    if (pos < copied_) {
        outOfOrder_ = true;
        return;
    }
    out_.append(text_.substr(copied_, pos - copied_));
    out_ += added;
    copied_ = pos + removed;
    grown_ += added.size();
    shrunk_ += removed;
}

// Makes the rewritten text's octave `target` before original byte `insertAt`: first by
// dropping relative marks of the range that point the wrong way or by rewriting the digit of
// its last "O", otherwise by adding ">" or "<" there.
void Rewrite::ReachOctave(std::int64_t target, std::size_t insertAt) {
    std::int64_t change = target - newOctave_;
    undone_.clear();
    while (change != 0 && !marks_.empty()) {
        const OctaveMark mark = marks_.back();
        if (mark.kind == OctaveMark::Kind::Up && change < 0) {
            ++change;
        } else if (mark.kind == OctaveMark::Kind::Down && change > 0) {
            --change;
        } else if (mark.kind == OctaveMark::Kind::Absolute && target >= Notation::kLowestOctave &&
                   target <= Notation::kHighestOctave) {
            const auto digit = static_cast<char>('0' + target - Notation::kOctaveDigitOffset);
            undone_.push_back({mark.pos, digit});
            change = 0;
            marks_.pop_back();
            break;
        } else {
            break;
        }
        undone_.push_back({mark.pos, 0});
        marks_.pop_back();
    }
    for (auto mark = undone_.rbegin(); mark != undone_.rend(); ++mark) {
        AddEdit(mark->pos, 1, std::string_view(&mark->digit, mark->digit != 0 ? 1 : 0));
    }
    if (change != 0) {
        const std::string marks(static_cast<std::size_t>(std::abs(change)),
                                change > 0 ? Notation::kOctaveUp : Notation::kOctaveDown);
        AddEdit(insertAt, 0, marks);
    }
    newOctave_ = target;
}

// At the first command after the range: if the octaves differ there, a later note needs them
// made equal again, unless an "O" does it first; which of the two happens is seen later.
void Rewrite::CloseRange(std::size_t stopPrepared) {
    closed_ = true;
    stop_ = end_;
    if (stopPrepared > preparedBegin_) {
        stop_ = std::max(end_, prepared_.OriginalRange(stopPrepared - 1, stopPrepared).end);
    }
    octaveAtStop_ = oldOctave_;
    newOctaveAtStop_ = newOctave_;
    putBackPending_ = oldOctave_ != newOctave_;
}

void Rewrite::PutBackOctave() {
    putBackPending_ = false;
    newOctave_ = newOctaveAtStop_;
    ReachOctave(octaveAtStop_, stop_);
    newOctave_ = oldOctave_;
}

Transposer::Result Rewrite::Finish() {
    Transposer::Result result;
    out_.append(text_.substr(copied_));
    result.text = std::move(out_);
    result.end = std::max(stop_, end_) + grown_ - shrunk_;
    result.kept = std::move(kept_);
    result.ok = !outOfOrder_;
    return result;
}

// Whether `after` reads as `before` with exactly the entries marked in `moved` moved.
bool ReadsAsMoved(std::string_view before, std::string_view after, const std::vector<bool>& moved,
                  std::int32_t semitones) {
    std::vector<std::array<std::int32_t, 3>> expected;
    expected.reserve(moved.size());
    MusicBox box;
    box.ScanLine(before, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        const bool shift = expected.size() < moved.size() && moved[expected.size()];
        expected.push_back({shift ? pitch + semitones : pitch, velocity, duration});
    });
    if (expected.size() != moved.size()) {
        return false;
    }
    std::size_t read = 0;
    bool same = true;
    box.ScanLine(after, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        same = same && read < expected.size() &&
               expected[read] == std::array<std::int32_t, 3>{pitch, velocity, duration};
        ++read;
    });
    return same && read == expected.size();
}

} // namespace

Transposer::Result Transposer::Transpose(std::string_view text, std::size_t begin, std::size_t end,
                                         std::int32_t semitones) {
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    if (semitones == 0) {
        return {std::string(text), end, {}, true};
    }
    // A rewrite that does not read back as meant is tried again with more caution.
    for (const bool cautious : {false, true}) {
        Rewrite rewrite(text, begin, end, semitones, cautious);
        Result result = rewrite.Run();
        if (result.ok && ReadsAsMoved(text, result.text, rewrite.Moved(), semitones)) {
            return result;
        }
    }
    Result unchanged;
    unchanged.text = std::string(text);
    unchanged.end = end;
    unchanged.ok = false;
    return unchanged;
}

Transposer::Result Transposer::Transpose(std::string_view text, std::int32_t semitones) {
    return Transpose(text, 0, text.size(), semitones);
}

} // namespace korrin
