/*
 * Writes a melody as a MIDI file with a single track. MelodyTrack turns entries into timed events,
 * and TrackBuilder encodes them, counts the bytes and either keeps them or passes them to a sink.
 * The header holds the track's length and comes first, so WriteMelody builds the whole track
 * before joining the two. To stream instead, MeasureMelody must run first to learn the size, and
 * StreamMelody then repeats the same pass with the same arguments.
 */
#include "smf/SmfWriter.h"

#include "music/MusicBox.h"
#include "music/Notation.h"
#include "smf/MidiBytes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korrin {
namespace {

constexpr std::uint8_t kNoteVelocity = MusicBox::kNoteVelocity;
constexpr std::uint8_t kReleaseVelocity = 64;
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF; // the largest four-byte variable-length value
// Times beyond this are held there: it converts to an integer exactly and sums of such gaps
// cannot overflow the tick count.
constexpr double kMaxTick = 0x1p60;
// The heard length of "4" at speed 1.0.
constexpr double kQuarterNoteMs = Notation::DigitMs(4);
constexpr std::uint64_t kMaxTrackBytes = 0xFFFFFFFF; // the chunk length field's four bytes
// 14 bytes for the first chunk and 8 for the second chunk's type and length. It must match what
// FileHeader produces, since measuring adds it and streaming subtracts it again.
constexpr std::size_t kHeaderBytes = 22;             // MThd chunk and the MTrk chunk's header
constexpr char kEmptyTextBytes[] = {static_cast<char>(MidiBytes::kMetaStatus),
                                    static_cast<char>(MidiBytes::kTextType), 0};
// Bridges a gap too long for one delta time.
constexpr std::string_view kEmptyTextEvent(kEmptyTextBytes, sizeof kEmptyTextBytes);
constexpr const char* kTooLong = "the MIDI track would be longer than 4 GiB";

// Bits above the requested width are dropped. 500000 in three bytes is 07 A1 20.
std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

std::string FileHeader(const SmfWriter::Grid& grid, std::uint64_t trackBytes) {
    if (trackBytes > kMaxTrackBytes) {
        throw std::length_error(kTooLong);
    }
    // Format 0 with one track.
    return std::string(MidiBytes::kHeaderChunkType) + BigEndian(MidiBytes::kHeaderLength, 4) +
           BigEndian(0, 2) + BigEndian(1, 2) +
           BigEndian(static_cast<std::uint64_t>(grid.ticksPerQuarter), 2) +
           std::string(MidiBytes::kTrackChunkType) + BigEndian(trackBytes, 4);
}

// The player takes only positive speeds.
double PlayedSpeed(double speed) {
    // NaN fails the comparison too and plays at 1.0.
    return speed > 0.0 ? speed : 1.0;
}

// The track's bytes, counted and either kept whole (no sink) or handed to the sink whenever
// kChunkBytes have gathered.
class TrackBuilder {
public:
    explicit TrackBuilder(const SmfWriter::ByteSink* sink) : sink_(sink) {}

    void Meta(std::uint64_t tick, std::uint8_t type, std::string_view data) {
        Delta(tick);
        Byte(MidiBytes::kMetaStatus);
        Byte(type);
        VarLen(data.size());
        Bytes(data);
    }
    void Channel(std::uint64_t tick, std::uint8_t status, std::uint8_t a) {
        Delta(tick);
        Byte(status);
        Byte(a);
    }
    void Channel(std::uint64_t tick, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
        Channel(tick, status, a);
        Byte(b);
    }
    // Hands what is left to the sink.
    void Flush() {
        // Only the buffer is emptied; size_ goes on counting the whole track.
        if (sink_ != nullptr && !bytes_.empty()) {
            (*sink_)(bytes_);
            bytes_.clear();
        }
    }
    std::uint64_t size() const { return size_; }
    std::string& bytes() { return bytes_; }

private:
    void Byte(unsigned value) {
        bytes_ += static_cast<char>(value & 0xFF);
        Grew(1);
    }
    void Bytes(std::string_view data) {
        bytes_ += data;
        Grew(data.size());
    }
    void Grew(std::size_t count) {
        size_ += count;
        if (size_ > kMaxTrackBytes) {
            throw std::length_error(kTooLong);
        }
        // Checked after each append, so a chunk may end in the middle of an event, and one long
        // text can make it larger than kChunkBytes.
        if (sink_ != nullptr && bytes_.size() >= SmfWriter::kChunkBytes) {
            Flush();
        }
    }

    // Seven bits a byte, gathered lowest first and written highest first, with the continuation
    // bit on all but the last. 200 becomes 81 48. The do loop gives zero its one byte, and ten
    // groups are enough for 64 bits.
    void VarLen(std::uint64_t value) {
        char groups[10];
        int count = 0;
        do {
            groups[count++] = static_cast<char>(value & MidiBytes::kVarLenBits);
            value >>= 7;
        } while (value != 0);
        while (count > 1) {
            Byte(static_cast<unsigned char>(groups[--count]) | MidiBytes::kVarLenMore);
        }
        Byte(static_cast<unsigned char>(groups[0]));
    }

    // Gaps longer than one delta can hold are bridged with empty text events.
    void Delta(std::uint64_t tick) {
        tick = std::max(tick, lastTick_); // a negative duration does not turn time back
        std::uint64_t gap = tick - lastTick_;
        // Refused before the bridges are made: a gap of 2^60 ticks needs 2^32 of them.
        constexpr std::uint64_t kBridgeBytes = 7;
        // The subtraction on the right cannot wrap, because Grew throws as soon as size_ passes
        // the limit. The division rounds down, so the bridge count may be one short; Grew still
        // catches that case.
        if ((gap - std::min(gap, kMaxDelta)) / kMaxDelta >
            (kMaxTrackBytes - size_) / kBridgeBytes) {
            throw std::length_error(kTooLong);
        }
        // A gap of kMaxDelta + 1 becomes one bridge of kMaxDelta and a final delta of 1, which
        // belongs to the event the caller writes next.
        while (gap > kMaxDelta) {
            VarLen(kMaxDelta);
            Bytes(kEmptyTextEvent);
            gap -= kMaxDelta;
        }
        VarLen(gap);
        lastTick_ = tick;
    }

    const SmfWriter::ByteSink* sink_;
    std::string bytes_;
    std::uint64_t size_ = 0;
    std::uint64_t lastTick_ = 0;
};

// The track of a melody, entry by entry: legato notes, rests as time.
class MelodyTrack {
public:
    MelodyTrack(double speed, int instrument, std::string_view trackName,
                const SmfWriter::ByteSink* sink)
        : track_(sink), speed_(PlayedSpeed(speed)), grid_(SmfWriter::GridAt(speed_)) {
        track_.Meta(0, MidiBytes::kTrackNameType, trackName);
        track_.Meta(0, MidiBytes::kTempoType, BigEndian(grid_.microsecondsPerQuarter, 3));
        // Instruments count from 1 and MIDI programs from 0, so 1 to 128 become 0 to 127 and
        // anything outside is held at the nearer end.
        track_.Channel(0, MidiBytes::kProgramChange,
                       static_cast<std::uint8_t>(std::clamp(instrument, 1, 128) - 1));
    }

    // A note sounds until the next entry starts, so the previous one is ended here, on the same
    // tick and before the new one begins. `velocity` only tells a note from a rest; every note is
    // written with kNoteVelocity.
    void Entry(std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        const std::uint64_t tick = grid_.TickAt(now_);
        if (sounding_ >= 0) {
            track_.Channel(tick, MidiBytes::kNoteOff, static_cast<std::uint8_t>(sounding_),
                           kReleaseVelocity);
            sounding_ = -1;
        }
        if (velocity > 0) {
            if (pitch >= 0 && pitch <= MidiBytes::kHighestDataValue) {
                track_.Channel(tick, MidiBytes::kNoteOn, static_cast<std::uint8_t>(pitch),
                               kNoteVelocity);
                sounding_ = pitch;
            } else {
                // A pitch MIDI cannot express is counted and left silent, but its duration still
                // passes below, so later notes keep their place.
                ++skippedNotes_;
            }
        }
        // Time is summed in milliseconds and rounded to ticks anew for each entry, so rounding
        // errors do not add up. 500 ms at speed 2.0 adds 250.
        now_ += duration / speed_;
    }

    // To be called once, after the last entry. The end of track goes at the full time reached,
    // which keeps a closing rest. The returned reference points into this object.
    TrackBuilder& Finish() {
        const std::uint64_t end = grid_.TickAt(now_);
        if (sounding_ >= 0) {
            track_.Channel(end, MidiBytes::kNoteOff, static_cast<std::uint8_t>(sounding_),
                           kReleaseVelocity);
        }
        track_.Meta(end, MidiBytes::kEndOfTrackType, {});
        track_.Flush();
        return track_;
    }

    double lengthMs() const { return now_; }
    const SmfWriter::Grid& grid() const { return grid_; }
    std::size_t skippedNotes() const { return skippedNotes_; }

private:
    TrackBuilder track_;
    double speed_;
    // Initialised from speed_, so it has to stay declared after it.
    SmfWriter::Grid grid_;
    double now_ = 0.0;
    int sounding_ = -1;
    std::size_t skippedNotes_ = 0;
};

} // namespace

SmfWriter::Grid SmfWriter::GridAt(double speed) {
    double quarterUs = kQuarterNoteMs * 1000.0 / PlayedSpeed(speed);
    // A tiny speed can overflow the division to infinity, which halving would never bring down.
    if (!std::isfinite(quarterUs)) {
        quarterUs = kLongestTempo;
    }
    // Halving keeps "4" a power-of-two note value; a finite double halves below the limit
    // within about a thousand steps.
    while (quarterUs > kLongestTempo) {
        quarterUs /= 2.0;
    }
    Grid grid;
    grid.microsecondsPerQuarter = static_cast<std::uint32_t>(
        std::max(1.0, std::round(quarterUs))); // rounds to 0 only past speed 750000
    const double longestTickUs = kLongestTickMs * 1000.0;
    // Slow tempos get a whole multiple of the usual ticks, so that one tick lasts no longer than
    // kLongestTickMs: a ratio of 2.3 gives three times as many.
    const double multiple =
        std::ceil(grid.microsecondsPerQuarter / (kTicksPerQuarter * longestTickUs));
    grid.ticksPerQuarter = kTicksPerQuarter * static_cast<int>(std::max(1.0, multiple));
    return grid;
}

std::uint64_t SmfWriter::Grid::TickAt(double milliseconds) const {
    // With 480 ticks and 500000 microseconds a quarter, 250 ms is 250 * 480000 / 500000 = 240
    // ticks.
    const double ticks = milliseconds * (ticksPerQuarter * 1000.0) / microsecondsPerQuarter;
    // NaN and negative times are 0; max() and min() keep NaN out by their argument order.
    const double clamped = std::min(std::max(0.0, ticks), kMaxTick);
    return static_cast<std::uint64_t>(std::llround(clamped));
}

SmfWriter::Result SmfWriter::WriteMelody(const MusicBox& box, double speed, int instrument,
                                         std::string_view trackName) {
    return WriteMelody(box, 1, box.EntryCount(), speed, instrument, trackName);
}

SmfWriter::Result SmfWriter::WriteMelody(const MusicBox& box, std::size_t first, std::size_t last,
                                         double speed, int instrument, std::string_view trackName) {
    MelodyTrack melody(speed, instrument, trackName, nullptr);
    last = std::min(last, box.EntryCount());
    // Entries are numbered from 1, so a `first` of 0 is taken as 1. An empty range still gives a
    // valid file holding just the opening events and the end of track.
    for (std::size_t i = std::max<std::size_t>(first, 1); i <= last; ++i) {
        melody.Entry(box.Pitch()[i], box.Velocity()[i], box.Duration()[i]);
    }
    TrackBuilder& track = melody.Finish();
    Result result;
    result.skippedNotes = melody.skippedNotes();
    result.bytes = FileHeader(melody.grid(), track.size()) + track.bytes();
    return result;
}

SmfWriter::Measured SmfWriter::MeasureMelody(std::string_view text, double speed, int instrument,
                                             std::string_view trackName) {
    // Having a sink at all makes the builder empty its buffer as it goes, so a long text is
    // measured without holding its track in memory. The builder keeps a pointer to it, so it must
    // outlive `melody`.
    const ByteSink discard = [](std::string_view) {};
    MelodyTrack melody(speed, instrument, trackName, &discard);
    MusicBox scanner;
    scanner.ScanLine(text, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        melody.Entry(pitch, velocity, duration);
    });
    const std::uint64_t trackBytes = melody.Finish().size();
    return {kHeaderBytes + trackBytes, melody.lengthMs(), melody.skippedNotes()};
}

void SmfWriter::StreamMelody(std::string_view text, double speed, int instrument,
                             std::string_view trackName, const Measured& measured,
                             const ByteSink& sink) {
    // The size is promised before any of the track exists, so `measured` must come from
    // MeasureMelody with the same text, speed, instrument and name.
    sink(FileHeader(GridAt(speed), measured.bytes - kHeaderBytes));
    MelodyTrack melody(speed, instrument, trackName, &sink);
    MusicBox scanner;
    scanner.ScanLine(text, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        melody.Entry(pitch, velocity, duration);
    });
    // By this point the sink has received everything, so a caller that gets this exception has to
    // discard that output.
    if (melody.Finish().size() + kHeaderBytes != measured.bytes) {
        throw std::logic_error("the melody changed between measuring and writing it");
    }
}

} // namespace korrin
