#pragma once

#include <cstdint>
#include <string_view>

namespace korrin {

// What ZanMidiEventClass::Kind() tells an event to be, from its status byte.
enum class MidiEventKind : std::uint8_t {
    Channel, // 0x80-0xEF, and a status below 0x80 (a track that starts with a data byte)
    System,  // 0xF0-0xFE
    Meta,    // 0xFF
};

// The bytes of a Standard MIDI File that the reader, the writer and the converters share.
class MidiBytes {
public:
    // Chunks: the header chunk's type and data length, and the track chunk's type.
    static constexpr std::string_view kHeaderChunkType = "MThd";
    static constexpr std::uint32_t kHeaderLength = 6;
    static constexpr std::string_view kTrackChunkType = "MTrk";

    // Status bytes; a channel status carries its channel (0-15) in the low four bits.
    static constexpr std::uint8_t kStatusBit = 0x80;
    static constexpr std::uint8_t kNoteOff = 0x80;
    static constexpr std::uint8_t kNoteOn = 0x90; // velocity 0 ends the note
    static constexpr std::uint8_t kProgramChange = 0xC0;
    static constexpr std::uint8_t kChannelPressure = 0xD0;
    static constexpr std::uint8_t kPitchBend = 0xE0;
    static constexpr std::uint8_t kFirstSystemStatus = 0xF0;
    static constexpr std::uint8_t kMetaStatus = 0xFF;
    static constexpr std::uint32_t kLastChannel = 15;
    static constexpr std::uint8_t kHighestDataValue = 0x7F; // notes, velocities, programs

    // Meta event types.
    static constexpr std::uint8_t kTextType = 0x01;
    static constexpr std::uint8_t kTrackNameType = 0x03;
    static constexpr std::uint8_t kEndOfTrackType = 0x2F;
    static constexpr std::uint8_t kTempoType = 0x51; // three bytes: microseconds per quarter
    static constexpr std::uint8_t kTimeSignatureType = 0x58;

    // Variable-length quantities: seven bits a byte, most significant first, the top bit set
    // on every byte but the last.
    static constexpr std::uint8_t kVarLenMore = 0x80;
    static constexpr std::uint8_t kVarLenBits = 0x7F;

    static constexpr double kMicrosecondsPerMinute = 60'000'000.0;

    static constexpr MidiEventKind KindOfStatus(std::uint8_t status) {
        if (status == kMetaStatus) {
            return MidiEventKind::Meta;
        }
        return status >= kFirstSystemStatus ? MidiEventKind::System : MidiEventKind::Channel;
    }
    // One data byte after program change and channel pressure, two after the others.
    static constexpr bool HasSecondDataByte(std::uint8_t status) {
        return status < kProgramChange || status >= kPitchBend;
    }
    // The BPM of a tempo value (microseconds per quarter note, above 0).
    static constexpr double BpmOfTempo(std::uint32_t microsecondsPerQuarter) {
        return kMicrosecondsPerMinute / microsecondsPerQuarter;
    }
};

} // namespace korrin
