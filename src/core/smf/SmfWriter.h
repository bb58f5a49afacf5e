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
// program change. One tick is one millisecond (1000 ticks per quarter at 60 BPM), and note
// times are rounded from the exact playback times, so they never drift. Times are held at
// 2^60 ms; a track that would exceed the format's 4 GiB throws std::length_error.
class SmfWriter {
public:
    static constexpr int kTicksPerQuarter = 1000;
    static constexpr std::uint32_t kMicrosecondsPerQuarter = 1'000'000;
    // The most StreamMelody hands to its sink at once, give or take one event.
    static constexpr std::size_t kChunkBytes = 64 * 1024;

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
