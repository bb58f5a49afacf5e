#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korrin {

class MusicBox;

// Writes a parsed melody as a format-0 Standard MIDI File that sounds like the editor's
// playback: legato notes at velocity 100 on channel 0, rests as time, the instrument as a
// program change. The file's quarter note is the string's "4" as heard at the speed, so other
// programs show the melody on their beat grid (see Grid). Note times are rounded from the
// exact playback times through the tempo as written, so they never drift from the playback:
// where that tempo is rounded, a long run of quarters lands a tick off the beat now and then
// (once in about 1260 quarters at TEMPO 130) instead. Times are held at 2^60 ticks; a track
// that would exceed the format's 4 GiB throws std::length_error.
class SmfWriter {
public:
    static constexpr int kTicksPerQuarter = 480;
    // No tick is longer than this, so that a rounded time is at most half of it off.
    static constexpr double kLongestTickMs = 2.0;
    static constexpr std::uint32_t kLongestTempo = 0xFFFFFF; // the tempo event's three bytes
    // The most StreamMelody hands to its sink at once, give or take one event.
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    // The time base of a file written at `speed`: the tempo is the heard length of "4" (in
    // microseconds, rounded), 480 ticks to the quarter. Where that tempo does not fit its three
    // bytes (speeds below about 0.0224) it is halved until it does, so "4" is written as a half
    // or a whole note, still on the grid. Where a tick would last longer than kLongestTickMs
    // (speeds below about 0.39) the division is the smallest multiple of 480 whose tick is no
    // longer. Speeds that are no positive number are taken as 1, as the player takes them.
    struct Grid {
        std::uint32_t microsecondsPerQuarter = 0;
        int ticksPerQuarter = 0;
        // The tick a time in milliseconds falls on, rounded; 0 for negative times and NaN,
        // held at 2^60.
        std::uint64_t TickAt(double milliseconds) const;
    };
    static Grid GridAt(double speed);

    struct Result {
        std::string bytes;
        std::size_t skippedNotes = 0; // pitches outside 0-127, left out (their time stays)
    };

    // Entries first..last (1-based, inclusive) of `box`, each lasting duration / speed ms.
    static Result WriteMelody(const MusicBox& box, std::size_t first, std::size_t last,
                              double speed, int instrument, std::string_view trackName);
    // Every entry of `box`.
    static Result WriteMelody(const MusicBox& box, double speed, int instrument,
                              std::string_view trackName);

    // The same file made straight from a music string, for strings too long to hold as notes:
    // MeasureMelody reads the text once and keeps only what the file will be, StreamMelody
    // reads it again and hands the file out in pieces, the track's length first.
    struct Measured {
        std::uint64_t bytes = 0;      // of the whole file
        double lengthMs = 0.0;        // as heard: the durations over the speed
        std::size_t skippedNotes = 0; // as in Result
    };
    using ByteSink = std::function<void(std::string_view bytes)>;
    static Measured MeasureMelody(std::string_view text, double speed, int instrument,
                                  std::string_view trackName);
    // `measured` is what MeasureMelody said of the same text and settings.
    static void StreamMelody(std::string_view text, double speed, int instrument,
                             std::string_view trackName, const Measured& measured,
                             const ByteSink& sink);
};

} // namespace korrin
