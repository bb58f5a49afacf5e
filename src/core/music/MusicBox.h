#pragma once

#include "music/MusicTextSink.h"
#include "music/NotePlayer.h"
#include "music/SourceRange.h"
#include "music/TempoCurve.h"
#include "music/Transport.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace korrin {

// Turns music strings into three parallel note arrays (pitch, velocity, duration in ms at
// speed 1.0) and plays them on the note player it is. Entry 0 of every array is a placeholder
// that is never played; notes and rests occupy entries 1..n in the order of the text.
class MusicBox : public NotePlayer {
public:
    static constexpr std::int32_t kNoteVelocity = 100;
    static constexpr std::int32_t kDefaultLengthMs = 500;
    static constexpr std::int32_t kHighestMidiNote = 127;
    // The 88 keys of a piano, A0 to C8.
    static constexpr std::int32_t kLowestPianoKey = 21;
    static constexpr std::int32_t kHighestPianoKey = 108;

    explicit MusicBox(NoteOutput* output = nullptr);
    // Stops a running playback and waits for its thread; no note is left sounding.
    ~MusicBox() override;

    // The music-string notation: running length digits, octave marks, note letters with
    // accidentals, rests. Accepts any bytes; unknown ones are skipped.
    void ParseLine(std::string_view text);
    // As ParseLine, telling `sink` what it reads each byte as and what a musician would want
    // to know (see MusicTextSink); the colours and diagnostics of the editor come from here,
    // so they cannot disagree with what plays.
    void ParseLine(std::string_view text, MusicTextSink& sink);
    // Reads `text` exactly as ParseLine does, but hands each entry to `sink` instead of keeping
    // it, so that a caller streaming what it makes of a long string needs no memory per note.
    // The arrays are left as they are.
    using EntrySink =
        std::function<void(std::int32_t pitch, std::int32_t velocity, std::int32_t duration)>;
    void ScanLine(std::string_view text, const EntrySink& sink);
    // The blank-separated token form ("t120 l8 c d e o+ c p4").
    void ParseLineX(std::string_view text);
    // Reads `text` exactly as ParseLineX does, handing each entry to `sink` as ScanLine does.
    void ScanLineX(std::string_view text, const EntrySink& sink);

    void AddNote(std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        pitch_.push_back(pitch);
        velocity_.push_back(velocity);
        duration_.push_back(duration);
    }
    void AddName(std::string_view name, std::int32_t velocity, std::int32_t duration);
    // As AddName, with an octave that runs from A up to G sharp.
    void AddNameX(std::string_view name, std::int32_t velocity, std::int32_t duration);
    // Moves the octave by `count`, then clamps it to 1..7.
    void ChangeOctave(std::int64_t count);
    void RaiseOctave();
    void LowerOctave();
    void ClearAll();
    // Takes over the entries (and their sources) that `parsed` made, leaving it cleared;
    // moves, never copies, so a long parse made elsewhere is taken in no time. A running
    // playback is unaffected: it plays its own copy.
    void TakeEntriesFrom(MusicBox& parsed);

    const std::vector<std::int32_t>& Pitch() const { return pitch_; }
    const std::vector<std::int32_t>& Velocity() const { return velocity_; }
    const std::vector<std::int32_t>& Duration() const { return duration_; }
    // Number of entries after the placeholder.
    std::size_t EntryCount() const { return pitch_.size() - 1; }

    // When on, ParseLine remembers which bytes of the text made each entry (for showing the
    // sounding note in the text). Off by default: batch parsing does not pay for it.
    void setKeepSources(bool keep) { keepSources_ = keep; }
    // The bytes of the last ParseLine text that made `entry`; empty when not kept.
    SourceRange SourceRangeOf(std::size_t entry) const;

    // Entries first..last (1-based, inclusive); empty when last < first.
    struct EntrySpan {
        std::size_t first = 1;
        std::size_t last = 0;
        bool empty() const { return last < first; }
    };
    // With sources kept: from the first entry whose text starts at or after byte `offset` to
    // the last entry (what plays from a caret there).
    EntrySpan EntriesFrom(std::size_t offset) const;
    // With sources kept: the entries whose text starts within bytes [begin, end) (what plays
    // for a selection). Entries without text of their own are taken with their neighbours.
    EntrySpan EntriesStartingIn(std::size_t begin, std::size_t end) const;

    std::int32_t curOctave = 5;

    float Speed() const;
    // Ignores 0, negative values and NaN. During a playback the sounding entry and all that
    // follow take the new speed at once.
    void SetSpeed(float speed);

    // Plays a copy of the note arrays on a new thread; returns at once. Ignored while playing.
    // With an output that has a StepScheduler the notes are timed by it, otherwise the
    // playback thread sends each note when it is due.
    void Play();
    // Plays only `entries` (of the arrays as they are now); with `loop` it starts again from
    // the first of them after the last, until Stop, and never raises DonePlaying. A loop of
    // entries that all last 0 ms plays once. Ignored while playing.
    void PlayEntries(EntrySpan entries, bool loop);
    // The copy of `entries` that a playback plays. Copying millions of entries into fresh
    // memory takes a noticeable time, so a caller may make it beforehand, on another thread.
    NoteArrays CopyOf(EntrySpan entries) const;
    // As PlayEntries, playing `notes`, which must be CopyOf(`entries`) of the arrays as they
    // are now. Ignored while playing.
    void PlayCopy(NoteArrays notes, EntrySpan entries, bool loop);

    // The entry heard now, while a playback runs: its number in the arrays the playback was
    // started from (0 when nothing is heard: before the first note reaches the ear, after the
    // last, when idle), and its pitch and velocity. It follows the output's clock, allowing
    // for its output delay, so it changes when the sound does. Any thread may ask.
    struct HeardEntry {
        std::size_t entry = 0;
        std::int32_t pitch = 0;
        std::int32_t velocity = 0;
        bool operator==(const HeardEntry&) const = default;
    };
    HeardEntry EntryHeardNow() const;

    // Ends the playback before returning: queued notes are dropped, the sounding note is
    // ended and the thread has finished (its copy of the notes freed), so a Play right after
    // always starts and memory is back where it was. No DonePlaying.
    void Stop();
    // True from Play until the playback has ended, by Stop or by reaching its end.
    bool isPlaying() const;
    // Waits for the playback's thread to finish; see Transport::WaitUntilEnded.
    void WaitUntilEnded();
    // DonePlaying: called once at the natural end of a playback, after the last note has been
    // heard and isPlaying() has become false, from the playback thread. The handler must not
    // block; it hands the news to where it is wanted (the editor posts it to the GUI thread,
    // which should ignore it if isPlaying() is true again by then).
    void setDonePlayingHandler(std::function<void()> handler);
    void CallDonePlaying();
    // The thread of the current or last playback; null before the first Play.
    const TimerThread* tim() const { return transport_.tim(); }
    // Pitch of the entry started last by the current or last playback (0 before any).
    std::int32_t LastPitch() const;

    static std::int32_t CalcTEMPO2BPM(double tempo) { return TempoCurve::TempoToBpm(tempo); }
    static double CalcTEMPO2NoteSpeed(double tempo) { return TempoCurve::TempoToSpeed(tempo); }
    static double CalcBPM2NoteSpeed(double bpm) { return TempoCurve::BpmToSpeed(bpm); }
    static std::int32_t CalcBPM2TEMPO(double bpm) { return TempoCurve::BpmToTempo(bpm); }

private:
    void ReserveEntries(std::size_t count);
    // Calls emit(pitch, velocity, duration, begin, end) for each entry, [begin, end) being the
    // prepared bytes that made it.
    // `reading` is told what is read (see MusicTextReader).
    template <typename Emit, typename Reading>
    void ScanPreparedText(std::string_view text, Emit emit, Reading& reading);
    template <typename Sink>
    void ParseLineWith(std::string_view text, bool keepOrigins, Sink& sink);
    template <typename Reading>
    void ReadNote(Reading& reading, std::int32_t pitch, std::size_t begin, std::size_t end);
    template <typename Reading>
    static void ReadSkipped(Reading& reading, std::string_view text, std::size_t at);
    std::int32_t PitchAtOctave(std::int32_t semitone) const;
    // The pitch AddName gives a note name at the current octave.
    std::int32_t NamePitch(std::string_view name) const;
    void ApplyToken(std::string_view token, std::int32_t& velocity, std::int32_t& wholeLength,
                    std::int32_t& currentLength, const EntrySink& sink);
    void AddPitchAtOctave(std::int32_t semitone, std::int32_t velocity, std::int32_t duration);

    std::vector<std::int32_t> pitch_;
    std::vector<std::int32_t> velocity_;
    std::vector<std::int32_t> duration_;
    std::vector<SourceRange> sources_;
    bool keepSources_ = false;

    // Last: a running playback is stopped before the arrays go.
    Transport transport_{*this};
};

} // namespace korrin
