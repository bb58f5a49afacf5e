#include "smf/KestoMusicConverter.h"

#include "music/Notation.h"
#include "smf/CappedText.h"
#include "smf/ChannelNotes.h"
#include "smf/ConversionChecks.h"
#include "smf/MidiBytes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace korrin {
namespace {

// Every length text the conversion writes, shortest first. ChooseLength hands out views of
// these very strings, so two choices are the same length exactly when their data pointers are
// equal.
constexpr std::array<std::string_view, 9> kLengthTexts = {"0",  "0.", "8",  "8.", "4",
                                                          "4.", "2",  "2.", "1"};

// A tempo meta event sets the BPM; one with fewer than three data bytes or the value 0 leaves
// it as it was.
void ApplyTempo(const ZanMidiEventClass& event, double& bpm) {
    const std::uint32_t microsecondsPerQuarter = event.TempoMicroseconds();
    if (microsecondsPerQuarter > 0) {
        bpm = MidiBytes::BpmOfTempo(microsecondsPerQuarter);
    }
}

// One run over the events of a track: the running octave and length, the note start and end.
class TrackWalk {
public:
    TrackWalk(KestoMusicConverter& converter, std::size_t limit)
        : converter_(converter), text_(limit) {}

    // The BPM of the walked track's tempo events, once the whole track has been walked.
    std::optional<double> TempoOfWholeTrack() const {
        return walkedWholeTrack_ ? std::optional<double>(tempoBpm_) : std::nullopt;
    }

    void Run(const ZanMidiTrackClass& track, std::int32_t channel, KestoMusicResult& result) {
        const auto ch = static_cast<std::uint32_t>(channel);
        // A note takes two events and rarely more than four bytes of text.
        text_.Expect(track.mEvent.size() * 2);
        for (const ZanMidiEventClass& event : track.mEvent) {
            if (event.Kind() != MidiEventKind::Channel || ch > MidiBytes::kLastChannel) {
                ApplyTempo(event, tempoBpm_);
                continue;
            }
            switch (ChannelNotes::Classify(event, ch)) {
            case ChannelMessage::NoteOff:
                NoteEnd(event);
                break;
            case ChannelMessage::NoteOn:
            case ChannelMessage::SilentNoteOn:
                NoteOn(event);
                break;
            case ChannelMessage::ProgramChange:
                ChannelNotes::KeepFirstProgram(event, result.program);
                break;
            case ChannelMessage::Other:
                break;
            }
            if (text_.Cut()) {
                break;
            }
        }
        result.cut = text_.Cut();
        walkedWholeTrack_ = !result.cut;
        result.music = text_.Take();
    }

private:
    void NoteOn(const ZanMidiEventClass& event) {
        const double position = event.mPosition;
        if (noteStart_ < 0) {
            noteStart_ = position;
            lastNoteEnd_ = position;
        }
        if (event.mVerosity == 0) {
            NoteEnd(event);
            return;
        }
        const double gap = position - lastNoteEnd_;
        noteStart_ = position;
        if (gap > converter_.p16dDelta) {
            AppendLength(gap, false);
            while (remainder_ > converter_.p16dDelta && !text_.Cut()) {
                AppendLength(remainder_, true);
                text_.Append(" ");
            }
        }
    }

    void NoteEnd(const ZanMidiEventClass& event) {
        const double position = event.mPosition;
        const double duration = position - noteStart_;
        lastNoteEnd_ = position;
        if (duration <= converter_.p16dDelta) {
            return;
        }
        const std::int32_t note = event.mNote;
        const std::int32_t octave = KestoMusicConverter::NoteOctave(note);
        const std::string_view name = KestoMusicConverter::NoteName(note);
        AppendLength(duration, true);
        if (octave != octave_) {
            octave_ = octave;
            AppendOctaveMark(octave);
        }
        text_.Append(name);
        while (remainder_ > converter_.p16dDelta && !text_.Cut()) {
            AppendLength(remainder_, true);
            text_.Append(name);
        }
    }

    // CalcNoteNumber without building strings: the running length is one of the literal
    // length texts.
    void AppendLength(double duration, bool noSpace) {
        const std::string_view chosen = converter_.ChooseLength(duration, remainder_);
        if (chosen.empty()) {
            return;
        }
        if (chosen.data() != length_.data()) {
            length_ = chosen;
            text_.Append(chosen);
        }
        if (!noSpace) {
            text_.Append(" ");
        }
    }

    void AppendOctaveMark(std::int32_t octave) {
        std::array<char, 16> buffer{Notation::kOctaveCommand};
        const auto end =
            std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), octave).ptr;
        text_.Append(
            std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
    }

    KestoMusicConverter& converter_;
    CappedText text_;
    std::int32_t octave_ = -1;
    std::string_view length_;
    double noteStart_ = -1.0;
    double lastNoteEnd_ = 0.0;
    double remainder_ = 0.0;
    // The tempo events of the walked track, for when it is track 0: one pass less over a
    // single-track file. Only complete when the walk was not cut short.
    double tempoBpm_ = KestoMusicConverter::kDefaultBpm;
    bool walkedWholeTrack_ = false;
};

} // namespace

KestoMusicConverter::KestoMusicConverter(std::int32_t division, double noteLen) {
    const double d = division;
    p1Delta = (d * 4) / noteLen;
    p2dDelta = (d + d * 2) / noteLen;
    p2Delta = (d * 2) / noteLen;
    p4dDelta = (d / 2 + d) / noteLen;
    p4Delta = d / noteLen;
    p8dDelta = (d / 4 + d / 2) / noteLen;
    p8Delta = (d / 2) / noteLen;
    p16dDelta = (d / 8 + d / 4) / noteLen;
    p16Delta = (d / 4) / noteLen;
}

KestoMusicResult KestoMusicConverter::Convert(const ZanMidiClass& file, std::size_t trackIndex,
                                              std::int32_t channel, double noteLen,
                                              std::size_t musicLimitBytes) {
    KestoMusicResult result;
    // With zero-tick thresholds a remainder never shrinks and the text would grow forever.
    result.outcome = ConversionChecks::Check(file, trackIndex, noteLen);
    if (result.outcome != KestoMusicResult::Outcome::Converted) {
        return result;
    }
    const ZanMidiTrackClass& track = file.mTrack[trackIndex];
    KestoMusicConverter converter(file.mDeltatime, noteLen);
    TrackWalk walk(converter, musicLimitBytes);
    walk.Run(track, channel, result);
    const std::optional<double> walkedTempo = walk.TempoOfWholeTrack();
    result.bpm = (trackIndex == 0 && walkedTempo ? *walkedTempo : FileBpm(file)) * noteLen;
    result.includeZero = converter.mIncludeZero;
    return result;
}

double KestoMusicConverter::FileBpm(const ZanMidiClass& file) {
    double bpm = kDefaultBpm;
    if (!file.mTrack.empty()) {
        for (const ZanMidiEventClass& event : file.mTrack.front().mEvent) {
            ApplyTempo(event, bpm);
        }
    }
    return bpm;
}

std::string_view KestoMusicConverter::ChooseLength(double duration, double& remainder) {
    const double c = duration + 1;
    if (c < p16Delta) {
        return {};
    }
    remainder = 0;
    const double upperBounds[] = {p16dDelta, p8Delta, p8dDelta, p4Delta,
                                  p4dDelta,  p2Delta, p2dDelta, p1Delta};
    for (std::size_t i = 0; i < std::size(upperBounds); ++i) {
        if (c < upperBounds[i]) {
            mIncludeZero = mIncludeZero || i < 2;
            return kLengthTexts[i];
        }
    }
    remainder = duration - p1Delta;
    if (remainder + 1 < p16dDelta) {
        remainder = 0;
    }
    return kLengthTexts.back();
}

std::string KestoMusicConverter::CalcNoteNumber(std::string& runningLength, double duration,
                                                double& remainder, bool noSpace) {
    const std::string_view chosen = ChooseLength(duration, remainder);
    if (chosen.empty()) {
        return {};
    }
    // Built in a small buffer: GCC 12 warns falsely (-Wrestrict) on short string appends.
    std::array<char, 4> buffer{};
    char* end = buffer.data();
    if (chosen != runningLength) {
        runningLength = std::string(chosen);
        end = std::copy(chosen.begin(), chosen.end(), end);
    }
    if (!noSpace) {
        *end++ = ' ';
    }
    return std::string(buffer.data(), end);
}

std::int32_t KestoMusicConverter::NoteOctave(std::int32_t note) {
    // One octave below where the parser's own numbering would put the note.
    return note / Notation::kSemitonesPerOctave - Notation::kOctaveDigitOffset - 1;
}

std::string_view KestoMusicConverter::NoteName(std::int32_t note) {
    constexpr std::int32_t kOctave = Notation::kSemitonesPerOctave;
    return Notation::kNoteNames[static_cast<std::size_t>((note % kOctave + kOctave) % kOctave)];
}

std::string KestoMusicConverter::GetNoteString(std::int32_t& octave, std::int32_t note,
                                               std::string& name) {
    const std::int32_t noteOctave = NoteOctave(note);
    const std::string_view noteName = NoteName(note);
    std::array<char, 24> buffer{};
    char* end = buffer.data();
    if (noteOctave != octave) {
        *end++ = Notation::kOctaveCommand;
        end = std::to_chars(end, buffer.data() + buffer.size(), noteOctave).ptr;
        octave = noteOctave;
    }
    end = std::copy(noteName.begin(), noteName.end(), end);
    name = noteName;
    return std::string(buffer.data(), end);
}

} // namespace korrin
