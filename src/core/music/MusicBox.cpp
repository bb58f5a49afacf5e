/*
 * Turns two text notations into parallel arrays of pitch, velocity and duration, and hands copies
 * of them to transport_ for playback. ParseLine prepares its text and runs ScanPreparedText, a
 * byte-by-byte scan that emits entries and tells a reading object what it saw; ParseLineX splits
 * its text at blanks and runs ApplyToken on each token. ScanLine and ScanLineX do the same work
 * but pass entries to a sink and leave the arrays alone. All of them set curOctave at the start
 * and change it as they go, so an object can run only one scan at a time.
 */
#include "music/MusicBox.h"

#include "music/LeadingNumber.h"
#include "music/MusicTextReader.h"
#include "music/Notation.h"
#include "music/PreparedMusicText.h"
#include "music/Saturate.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <utility>

namespace korrin {
namespace {

constexpr std::int32_t kTokenStartOctave = 5;
// The same whole length that the token "T120" sets: 60 / 120 * 4000 = 2000.
constexpr std::int32_t kTokenWholeLengthMs = 2000;

std::array<std::int32_t, 10> BuildLengthTable() {
    std::array<std::int32_t, 10> table{};
    for (std::size_t d = 0; d < table.size(); ++d) {
        table[d] = Notation::DigitMs(d);
    }
    return table;
}

std::int32_t Dotted(std::int32_t length) {
    return Notation::Lengthened(length);
}

unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Semitone of a note letter within the octave that starts at C; any other character is 0.
std::int32_t SemitoneFromC(unsigned char letter) {
    const std::int32_t semitone = Notation::LetterSemitone(UpperAscii(letter));
    return semitone < 0 ? 0 : semitone;
}

// Semitone within an octave that starts at A (A -3 .. G 7); any other character is -4.
std::int32_t SemitoneFromA(unsigned char letter) {
    const unsigned char upper = UpperAscii(letter);
    const std::int32_t semitone = Notation::LetterSemitone(upper);
    if (semitone < 0) {
        return -4;
    }
    // Counted from C, A is 9 and B is 11; an octave lower they become -3 and -1, just below the C
    // of the same octave.
    return upper == 'A' || upper == 'B' ? semitone - Notation::kSemitonesPerOctave : semitone;
}

std::int32_t AccidentalOfName(std::string_view name) {
    if (name.find('-') != std::string_view::npos) {
        return -1;
    }
    return name.find('#') != std::string_view::npos ? 1 : 0;
}

unsigned char FirstByte(std::string_view text) {
    return text.empty() ? 0 : static_cast<unsigned char>(text.front());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(static_cast<unsigned char>(a[i])) !=
            UpperAscii(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// What the scan tells when nobody listens: nothing, at no cost.
struct NoReading {
    // Offers the calls that ScanPreparedText and its helpers make on a reading, so the same
    // template compiles with or without a listener.
    void Read(TextKind, std::size_t, std::size_t) {}
    void Skipped(std::size_t) {}
    void Diagnose(DiagnosticKind, std::size_t, std::size_t, std::int32_t = 0) {}
    void LengthUsed() {}
    void LengthSet() {}
    void Bracket(std::size_t, std::size_t, std::int32_t) {}
    void SkipsToldUntil(std::size_t) {}
    void SecondOctaveDigit(std::size_t, std::size_t) {}
    void Finish() {}
};

// A "(rest)" the preparation left alone because of its case.
bool IsRestInOtherCase(std::string_view text, std::size_t at) {
    return EqualsIgnoringCase(text.substr(at, Notation::kRestWord.size()), Notation::kRestWord);
}

} // namespace

MusicBox::MusicBox(NoteOutput* output) : NotePlayer(output) {
    ClearAll();
}

void MusicBox::ClearAll() {
    // Index 0 is a filler in all four arrays and entries count from 1. Every parse relies on this
    // state, since it appends behind the filler.
    pitch_.assign(1, 0);
    velocity_.assign(1, 0);
    duration_.assign(1, 0);
    sources_.assign(1, SourceRange{});
}

void MusicBox::TakeEntriesFrom(MusicBox& parsed) {
    pitch_ = std::move(parsed.pitch_);
    velocity_ = std::move(parsed.velocity_);
    duration_ = std::move(parsed.duration_);
    sources_ = std::move(parsed.sources_);
    curOctave = parsed.curOctave;
    // Moved-from vectors have no promised content, so the filler at index 0 is put back to leave
    // `parsed` usable.
    parsed.ClearAll();
}

SourceRange MusicBox::SourceRangeOf(std::size_t entry) const {
    // Without kept sources, sources_ holds only its filler and every entry gets an empty range.
    return entry < sources_.size() ? sources_[entry] : SourceRange{};
}

MusicBox::EntrySpan MusicBox::EntriesFrom(std::size_t offset) const {
    return EntriesStartingIn(offset, static_cast<std::size_t>(-1));
}

MusicBox::EntrySpan MusicBox::EntriesStartingIn(std::size_t begin, std::size_t end) const {
    // Starts out empty, with first one past last. With ranges that begin at 0, 2 and 5, a search
    // in [2, 5) passes over entry 1, takes entry 2 and stops at entry 3, which gives {2, 2}.
    EntrySpan span{EntryCount() + 1, EntryCount()};
    // Ranges lie in text order, so the entries that start inside [begin, end) are contiguous.
    for (std::size_t i = 1; i < sources_.size(); ++i) {
        const SourceRange& range = sources_[i];
        if (range.empty()) {
            continue;
        }
        if (range.begin >= end) {
            break;
        }
        if (range.begin >= begin) {
            span.first = std::min(span.first, i);
            span.last = i;
        }
    }
    // An entry with no text of its own that follows the last one taken belongs to it.
    if (!span.empty()) {
        while (span.last + 1 < sources_.size() && sources_[span.last + 1].empty()) {
            ++span.last;
        }
    }
    return span;
}

std::int32_t MusicBox::PitchAtOctave(std::int32_t semitone) const {
    // The product is formed in 64 bits, so an extreme octave cannot overflow before it is
    // saturated. Octave 5 and semitone 9 give 12 * 5 + 9 = 69.
    return SaturateToInt32(std::int64_t{Notation::kSemitonesPerOctave} * curOctave + semitone);
}

void MusicBox::AddPitchAtOctave(std::int32_t semitone, std::int32_t velocity,
                                std::int32_t duration) {
    AddNote(PitchAtOctave(semitone), velocity, duration);
}

std::int32_t MusicBox::NamePitch(std::string_view name) const {
    return PitchAtOctave(SemitoneFromC(FirstByte(name)) + AccidentalOfName(name));
}

void MusicBox::AddName(std::string_view name, std::int32_t velocity, std::int32_t duration) {
    AddNote(NamePitch(name), velocity, duration);
}

// Differs from AddName in where the octave begins: in octave 5 an "A" is 60 - 3 = 57 here but 69
// there, while "C" to "G" agree.
void MusicBox::AddNameX(std::string_view name, std::int32_t velocity, std::int32_t duration) {
    AddPitchAtOctave(SemitoneFromA(FirstByte(name)) + AccidentalOfName(name), velocity, duration);
}

// Single steps stop only at the limits of int32; the clamp to the octave range of Notation is made
// in ChangeOctave alone.
void MusicBox::RaiseOctave() {
    curOctave = SaturatingAdd(curOctave, 1);
}

void MusicBox::LowerOctave() {
    curOctave = SaturatingAdd(curOctave, -1);
}

void MusicBox::ChangeOctave(std::int64_t count) {
    curOctave = SaturatingAdd(curOctave, count);
    curOctave = std::min(curOctave, Notation::kHighestOctave);
    curOctave = std::max(curOctave, Notation::kLowestOctave);
}

void MusicBox::ParseLine(std::string_view text) {
    NoReading reading;
    ParseLineWith(text, keepSources_, reading);
}

void MusicBox::ParseLine(std::string_view text, MusicTextSink& sink) {
    // Origins are kept even when keepSources_ is off, because the listener is told about places in
    // the text; sources_ is still filled only when keepSources_ is on.
    ParseLineWith(text, true, sink);
}

template <typename Sink>
void MusicBox::ParseLineWith(std::string_view text, bool keepOrigins, Sink& sink) {
    ClearAll();
    curOctave = Notation::kParseStartOctave;
    const PreparedMusicText prepared(text, keepOrigins);
    auto reading = [&] {
        if constexpr (std::is_same_v<Sink, NoReading>) {
            return NoReading{};
        } else {
            return MusicTextReader(prepared, sink);
        }
    }();
    // Real music strings hold about one entry per two bytes; reserving that much avoids most
    // regrowth without holding memory far beyond the input's size.
    ReserveEntries(prepared.text().size() / 2);
    if (keepSources_) {
        std::size_t runHint = 0; // entries come in text order
        ScanPreparedText(
            prepared.text(),
            [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration, std::size_t begin,
                std::size_t end) {
                AddNote(pitch, velocity, duration);
                sources_.push_back(prepared.OriginalRange(begin, end, runHint));
            },
            reading);
    } else {
        ScanPreparedText(
            prepared.text(),
            [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration, std::size_t,
                std::size_t) { AddNote(pitch, velocity, duration); },
            reading);
    }
}

// Stores no entries, but still resets curOctave and leaves it where the text ended.
void MusicBox::ScanLine(std::string_view text, const EntrySink& sink) {
    curOctave = Notation::kParseStartOctave;
    const PreparedMusicText prepared(text, false);
    NoReading reading;
    ScanPreparedText(
        prepared.text(),
        [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration, std::size_t,
            std::size_t) { sink(pitch, velocity, duration); },
        reading);
}

void MusicBox::ReserveEntries(std::size_t count) {
    if (keepSources_) {
        sources_.reserve(count + 1);
    }
    pitch_.reserve(count + 1);
    velocity_.reserve(count + 1);
    duration_.reserve(count + 1);
}

// One pass in which each round consumes at least one byte, and [commandStart, i) is the text of
// the command just read. Length and octave carry over from command to command. "C+" is read as 'C'
// with i = 1, then the '+' moves i to 2, and one entry is emitted for [0, 2). `next` may be called
// only while i < size.
template <typename Emit, typename Reading>
void MusicBox::ScanPreparedText(std::string_view text, Emit emit, Reading& reading) {
    static const std::array<std::int32_t, 10> kLengthMs = BuildLengthTable();
    std::int32_t length = kDefaultLengthMs;
    const std::size_t size = text.size();
    std::size_t i = 0;
    auto next = [&]() { return static_cast<unsigned char>(text[i]); };
    while (i < size) {
        const std::size_t commandStart = i;
        const unsigned char command = UpperAscii(next());
        ++i;
        switch (command) {
        case Notation::kOctaveUp:
        case 'H':
            RaiseOctave();
            reading.Read(TextKind::Octave, commandStart, i);
            break;
        case Notation::kOctaveDown:
        case 'L':
            LowerOctave();
            reading.Read(TextKind::Octave, commandStart, i);
            break;
        case Notation::kOctaveCommand: {
            std::int32_t octaveDigit = 0;
            bool digit = false;
            // The byte after the command is consumed whether or not it is a digit; anything else
            // counts as digit 0 and is diagnosed below. At the end of the text there is no byte to
            // consume.
            if (i < size) {
                digit = IsDigit(next());
                octaveDigit = digit ? next() - '0' : 0;
                ++i;
            }
            // ChangeOctave is relative, so subtracting curOctave makes the digit absolute: the old
            // octave cancels out, and the result is still clamped. The sum is 64-bit so that it
            // cannot overflow.
            ChangeOctave(std::int64_t{octaveDigit} + Notation::kOctaveDigitOffset - curOctave);
            reading.Read(TextKind::Octave, commandStart, i);
            if (!digit) {
                reading.Diagnose(DiagnosticKind::OctaveWithoutDigit, commandStart, i);
            } else if (i < size && IsDigit(next())) {
                reading.SecondOctaveDigit(commandStart, i);
            }
            break;
        }
        case 'M':
            // Three octaves up from the current one, not to octave 3, and clamped.
            ChangeOctave(3);
            reading.Read(TextKind::Octave, commandStart, i);
            break;
        case Notation::kLengthen:
            length = Notation::Lengthened(length);
            reading.Bracket(commandStart, i, length);
            break;
        case Notation::kShorten:
            length = Notation::Shortened(length);
            reading.Bracket(commandStart, i, length);
            break;
        case Notation::kRestLetter:
        case Notation::kRest:
            emit(0, 0, length, commandStart, i);
            reading.Read(TextKind::Rest, commandStart, i);
            reading.LengthUsed();
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G': {
            std::int32_t accidental = 0;
            if (i < size) {
                // A byte that is no accidental is left in place and becomes the next command.
                const unsigned char mark = next();
                accidental = (mark == '+' || mark == '#')   ? 1
                             : (mark == '-' || mark == '$') ? -1
                                                            : 0;
                i += accidental != 0 ? 1 : 0;
            }
            // An accidental may cross the octave: in octave 5, "B+" is 60 + 11 + 1 = 72. The pitch
            // is not brought into MIDI range; ReadNote only reports it.
            const std::int32_t pitch = PitchAtOctave(SemitoneFromC(command) + accidental);
            emit(pitch, kNoteVelocity, length, commandStart, i);
            ReadNote(reading, pitch, commandStart, i);
            break;
        }
        default:
            if (IsDigit(command)) {
                // A digit replaces the length outright, including earlier lengthening and
                // shortening. Only a dot directly behind it counts; a dot anywhere else ends up in
                // ReadSkipped.
                length = kLengthMs[command - '0'];
                reading.Read(TextKind::Length, commandStart, i);
                if (i < size && next() == Notation::kDot) {
                    ++i;
                    length = Dotted(length);
                    reading.Read(TextKind::Dot, i - 1, i);
                }
                reading.LengthSet();
            } else {
                ReadSkipped(reading, text, commandStart);
            }
            break;
        }
    }
    reading.Finish();
}

template <typename Reading>
void MusicBox::ReadNote(Reading& reading, std::int32_t pitch, std::size_t begin, std::size_t end) {
    // A pitch outside MIDI gets this report alone, not the keyboard one as well.
    if (pitch < 0 || pitch > kHighestMidiNote) {
        reading.Diagnose(DiagnosticKind::PitchOutsideMidi, begin, end, pitch);
    } else if (pitch < kLowestPianoKey || pitch > kHighestPianoKey) {
        reading.Diagnose(DiagnosticKind::PitchOffKeyboard, begin, end, pitch);
    }
    reading.Read(TextKind::Note, begin, begin + 1);
    if (end > begin + 1) {
        reading.Read(TextKind::Accidental, begin + 1, end);
    }
    reading.LengthUsed();
}

template <typename Reading>
void MusicBox::ReadSkipped(Reading& reading, std::string_view text, std::size_t at) {
    if (text[at] == Notation::kDot) {
        reading.Diagnose(DiagnosticKind::LoneDot, at, at + 1);
    } else if (text[at] == '(' && IsRestInOtherCase(text, at)) {
        // The report covers the whole word, but the scan has consumed only the '(' and goes on
        // with the next byte as a command. SkipsToldUntil passes on how far the report reaches.
        const std::size_t end = at + Notation::kRestWord.size();
        reading.Diagnose(DiagnosticKind::RestCase, at, end);
        reading.SkipsToldUntil(end);
    }
    reading.Read(TextKind::Ignored, at, at + 1);
    if (text[at] != Notation::kDot) {
        reading.Skipped(at);
    }
}

// Records no sources, so SourceRangeOf gives an empty range for each of these entries.
void MusicBox::ParseLineX(std::string_view text) {
    ClearAll();
    ScanLineX(text, [this](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        AddNote(pitch, velocity, duration);
    });
}

void MusicBox::ScanLineX(std::string_view text, const EntrySink& sink) {
    curOctave = kTokenStartOctave;
    std::int32_t velocity = kNoteVelocity;
    std::int32_t wholeLength = kTokenWholeLengthMs;
    std::int32_t currentLength = kDefaultLengthMs;
    // The loop below would take empty text as one empty token, and ApplyToken would turn that into
    // a note.
    if (text.empty()) {
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        ApplyToken(text.substr(start, end - start), velocity, wholeLength, currentLength, sink);
        if (blank == std::string_view::npos) {
            break;
        }
        start = blank + 1;
    }
}

// The three references are the state that lasts from token to token; the octave lasts in
// curOctave.
void MusicBox::ApplyToken(std::string_view token, std::int32_t& velocity, std::int32_t& wholeLength,
                          std::int32_t& currentLength, const EntrySink& sink) {
    // Octave steps are matched as whole tokens before the switch, where 'O' has no case and they
    // would sound as notes.
    if (EqualsIgnoringCase(token, "o+")) {
        RaiseOctave();
        return;
    }
    if (EqualsIgnoringCase(token, "o-")) {
        LowerOctave();
        return;
    }
    // substr(1) would throw on an empty token. A missing number reads as 0, so the divisions below
    // can give infinity, which is left to SaturateToInt32.
    const double number = token.empty() ? 0.0 : LeadingNumber(token.substr(1));
    const bool dotted = token.ends_with('.');
    switch (UpperAscii(FirstByte(token))) {
    case 'T':
        // 60 / number is a beat in seconds, and four beats in ms make the whole length: "T60"
        // gives 4000 and a current length of 1000. Any earlier 'L' is overridden.
        wholeLength = SaturateToInt32(60.0 / number * 4000.0);
        currentLength = SaturateToInt32(wholeLength / 4.0);
        break;
    case 'L':
        // With a whole length of 2000, "L8" gives 250. LeadingNumber ignores the final dot of
        // "L4.", which is applied separately.
        currentLength = SaturateToInt32(wholeLength / number);
        currentLength = dotted ? Dotted(currentLength) : currentLength;
        break;
    case 'P': {
        // A rest has its own length and leaves currentLength as it was.
        std::int32_t restLength = SaturateToInt32(wholeLength / number);
        sink(0, 0, dotted ? Dotted(restLength) : restLength);
        break;
    }
    case 'I':
        velocity = SaturateToInt32(number);
        break;
    default:
        // Any other token is a note name; one that does not begin with a note letter sounds as C,
        // since SemitoneFromC gives 0.
        sink(NamePitch(token), velocity, currentLength);
    }
}

// Playback. The arrays are copied at Play, so the editor may parse while a playback runs
// without the playback thread ever seeing half-built arrays.

MusicBox::~MusicBox() {
    Stop();
}

float MusicBox::Speed() const {
    return transport_.Speed();
}

void MusicBox::SetSpeed(float speed) {
    transport_.SetSpeed(speed);
}

void MusicBox::Play() {
    PlayEntries({1, EntryCount()}, false);
}

void MusicBox::PlayEntries(EntrySpan entries, bool loop) {
    // Tested before CopyOf, so a call during playback is ignored and costs no copy.
    if (isPlaying()) {
        return;
    }
    PlayCopy(CopyOf(entries), entries, loop);
}

void MusicBox::PlayCopy(NoteArrays notes, EntrySpan entries, bool loop) {
    // The copy numbers its entries from 1 again, so the first entry's number in the full arrays
    // goes along with it.
    transport_.Play(std::move(notes), entries.first, loop);
}

void MusicBox::Stop() {
    transport_.Stop();
}

bool MusicBox::isPlaying() const {
    return transport_.isPlaying();
}

void MusicBox::WaitUntilEnded() {
    transport_.WaitUntilEnded();
}

NoteArrays MusicBox::CopyOf(EntrySpan entries) const {
    const std::size_t first = std::max<std::size_t>(entries.first, 1);
    const std::size_t last = std::min(entries.last, EntryCount());
    if (first == 1 && last == EntryCount()) {
        return NoteArrays{pitch_, velocity_, duration_};
    }
    NoteArrays notes;
    // Entries 3 to 5 need 5 - 3 + 2 = 4 places, three entries and the filler. The comparison
    // guards the unsigned subtraction, and an empty span needs the filler alone.
    const std::size_t count = first <= last ? last - first + 2 : 1;
    notes.pitch.reserve(count);
    notes.velocity.reserve(count);
    notes.duration.reserve(count);
    for (std::size_t i = first; i <= last; ++i) {
        notes.pitch.push_back(pitch_[i]);
        notes.velocity.push_back(velocity_[i]);
        notes.duration.push_back(duration_[i]);
    }
    return notes;
}

MusicBox::HeardEntry MusicBox::EntryHeardNow() const {
    // Asked once, so that entry, pitch and velocity come from the same answer.
    const Transport::Heard heard = transport_.EntryHeardNow();
    return {heard.entry, heard.pitch, heard.velocity};
}

std::int32_t MusicBox::LastPitch() const {
    return transport_.LastPitch();
}

void MusicBox::setDonePlayingHandler(std::function<void()> handler) {
    transport_.setDonePlayingHandler(std::move(handler));
}

void MusicBox::CallDonePlaying() {
    transport_.CallDonePlaying();
}

} // namespace korrin
