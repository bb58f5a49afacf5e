#include "smf/SmfWriter.h"

#include "music/MusicBox.h"

#include <algorithm>
#include <cmath>

namespace korrin {
namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kNoteVelocity = 100;
constexpr std::uint8_t kReleaseVelocity = 64;
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF; // the largest four-byte variable-length value

class TrackBuilder {
public:
    void Meta(std::uint64_t tick, std::uint8_t type, std::string_view data) {
        Delta(tick);
        Byte(0xFF);
        Byte(type);
        VarLen(data.size());
        bytes_ += data;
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
    const std::string& bytes() const { return bytes_; }

private:
    void Byte(unsigned value) { bytes_ += static_cast<char>(value & 0xFF); }

    void VarLen(std::uint64_t value) {
        char groups[10];
        int count = 0;
        do {
            groups[count++] = static_cast<char>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count > 1) {
            Byte(static_cast<unsigned char>(groups[--count]) | 0x80u);
        }
        Byte(static_cast<unsigned char>(groups[0]));
    }

    // Gaps longer than one delta can hold are bridged with empty text events.
    void Delta(std::uint64_t tick) {
        std::uint64_t gap = tick - lastTick_;
        while (gap > kMaxDelta) {
            VarLen(kMaxDelta);
            bytes_ += std::string_view("\xFF\x01\x00", 3); // an empty text event
            gap -= kMaxDelta;
        }
        VarLen(gap);
        lastTick_ = tick;
    }

    std::string bytes_;
    std::uint64_t lastTick_ = 0;
};

std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

std::uint64_t TickAt(double milliseconds) {
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, milliseconds)));
}

} // namespace

SmfWriter::Result SmfWriter::WriteMelody(const MusicBox& box, double speed, int instrument,
                                         std::string_view trackName) {
    return WriteMelody(box, 1, box.EntryCount(), speed, instrument, trackName);
}

SmfWriter::Result SmfWriter::WriteMelody(const MusicBox& box, std::size_t first, std::size_t last,
                                         double speed, int instrument, std::string_view trackName) {
    if (!(speed > 0.0)) {
        speed = 1.0; // the player accepts only positive speeds either
    }
    Result result;
    TrackBuilder track;
    track.Meta(0, 0x03, trackName);
    track.Meta(0, 0x51, BigEndian(kMicrosecondsPerQuarter, 3));
    track.Channel(0, kProgramChange, static_cast<std::uint8_t>(std::clamp(instrument, 1, 128) - 1));

    double now = 0.0;
    int sounding = -1;
    last = std::min(last, box.EntryCount());
    for (std::size_t i = std::max<std::size_t>(first, 1); i <= last; ++i) {
        const std::uint64_t tick = TickAt(now);
        if (sounding >= 0) {
            track.Channel(tick, kNoteOff, static_cast<std::uint8_t>(sounding), kReleaseVelocity);
            sounding = -1;
        }
        const std::int32_t pitch = box.Pitch()[i];
        if (box.Velocity()[i] > 0) {
            if (pitch >= 0 && pitch <= 127) {
                track.Channel(tick, kNoteOn, static_cast<std::uint8_t>(pitch), kNoteVelocity);
                sounding = pitch;
            } else {
                ++result.skippedNotes;
            }
        }
        now += box.Duration()[i] / speed;
    }
    const std::uint64_t end = TickAt(now);
    if (sounding >= 0) {
        track.Channel(end, kNoteOff, static_cast<std::uint8_t>(sounding), kReleaseVelocity);
    }
    track.Meta(end, 0x2F, {});

    result.bytes = "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(1, 2) +
                   BigEndian(kTicksPerQuarter, 2) + "MTrk" + BigEndian(track.bytes().size(), 4) +
                   track.bytes();
    return result;
}

} // namespace korrin
