#pragma once

#include "smf/ZanMidiClass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korrin {

// What one conversion of a track and channel produced.
struct KestoMusicResult {
    enum class Outcome {
        Converted,
        NoSuchTrack,     // the track index is past the file's tracks (also: no tracks at all)
        NoChannelEvents, // the track holds no channel events at all
        UnusableTiming,  // division 0 (or a mapping factor that is not a positive number)
    };
    Outcome outcome = Outcome::Converted;
    std::string music;
    double bpm = 120.0;       // already multiplied by the mapping factor
    std::string program;      // decimal text of the channel's first program change, or empty
    bool includeZero = false; // a "0" or "0." length was written
    bool cut = false;         // the music string reached the size limit and stops there
};

// Turns one track and channel of a read file into a music string: each note gets the longest
// note value that fits its duration (one tick of tolerance), notes and rests up to a dotted
// sixteenth are dropped, chords come out one note after another, a rest is a space.
class KestoMusicConverter {
public:
    // A tiny division with a huge delta time asks for tens of millions of notes; no melody
    // comes near this many bytes.
    static constexpr std::size_t kMusicLimitBytes = std::size_t{16} << 20;
    static constexpr double kDefaultBpm = 120.0;

    // The whole conversion, a pure function of its arguments. `channel` is 0-15 (anything
    // else matches no event); `noteLen` is the mapping factor 1, 2 or 4.
    static KestoMusicResult Convert(const ZanMidiClass& file, std::size_t trackIndex,
                                    std::int32_t channel, double noteLen,
                                    std::size_t musicLimitBytes = kMusicLimitBytes);

    // The last valid tempo of track 0 as BPM, or 120. Tempo events in other tracks, shorter
    // than three bytes or of value 0 change nothing.
    static double FileBpm(const ZanMidiClass& file);

    // Thresholds in ticks for a division of `division` ticks per quarter note.
    KestoMusicConverter(std::int32_t division, double noteLen);

    // The length digit for a duration, or "" when it equals `runningLength` (then a single
    // space unless `noSpace`). Whole-note durations leave what is left over in `remainder`.
    std::string CalcNoteNumber(std::string& runningLength, double duration, double& remainder,
                               bool noSpace);
    // An octave mark when `octave` changes (octave 3 holds notes 60-71), then the sharp-only
    // note name, which also comes back through `name`.
    static std::string GetNoteString(std::int32_t& octave, std::int32_t note, std::string& name);

    // CalcNoteNumber's choice alone: the length text for a duration, or "" when it is too
    // short to write; sets `remainder` and mIncludeZero the same way.
    std::string_view ChooseLength(double duration, double& remainder);
    // Octave 3 holds notes 60-71; names are sharps only.
    static std::int32_t NoteOctave(std::int32_t note);
    static std::string_view NoteName(std::int32_t note);

    double p1Delta = 0;
    double p2dDelta = 0;
    double p2Delta = 0;
    double p4dDelta = 0;
    double p4Delta = 0;
    double p8dDelta = 0;
    double p8Delta = 0;
    double p16dDelta = 0;
    double p16Delta = 0;
    bool mIncludeZero = false;
};

} // namespace korrin
