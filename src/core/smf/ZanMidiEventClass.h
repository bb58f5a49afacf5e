#pragma once

#include "smf/MidiBytes.h"

#include <cstdint>
#include <string_view>

namespace korrin {

class SmfByteStream;

// One event of a track as read from a Standard MIDI File. The default-constructed object is a
// track's blank predecessor: every field zero except mId, whose bits are all set, so that the
// first real event gets index 0 and a position equal to its own delta time.
//
// Meta and system-exclusive data is not copied: mData() views the file's bytes, which the
// ZanMidiClass that read the event keeps alive. That keeps an event at 32 bytes.
class ZanMidiEventClass {
public:
    ZanMidiEventClass() = default;
    // Reads one event; `previous` supplies running status, the position and the index base.
    ZanMidiEventClass(SmfByteStream& stream, const ZanMidiEventClass& previous);

    // Any number of bytes; the value keeps only its low 32 bits.
    static std::uint32_t ReadVarLen(SmfByteStream& stream);

    MidiEventKind Kind() const { return MidiBytes::KindOfStatus(mEvent); }
    bool endoftrack() const;

    // Meta events keep their type where channel events keep their first data byte.
    std::uint8_t mMeta() const { return mNote; }
    void SetMeta(std::uint8_t meta) { mNote = meta; }

    // Data bytes as read (fewer than mDataSize when the file ends early); empty for channel
    // events.
    std::string_view mData() const { return {reinterpret_cast<const char*>(data_), dataLength_}; }
    // Microseconds per quarter note of a tempo meta event; 0 for any other event and for a
    // tempo event with fewer than three data bytes.
    std::uint32_t TempoMicroseconds() const;

    std::uint32_t mDeltatime = 0;
    std::uint32_t mDataSize = 0;
    std::uint32_t mPosition = 0;
    std::uint32_t mId = 0xFFFFFFFF;
    std::uint8_t mEvent = 0;
    std::uint8_t mNote = 0;
    std::uint8_t mVerosity = 0;

private:
    void ReadData(SmfByteStream& stream);
    void ReadChannelData(SmfByteStream& stream, std::uint8_t firstByte, bool haveFirstByte);

    // In this order the length fills the gap after the three one-byte fields.
    std::uint32_t dataLength_ = 0;
    const unsigned char* data_ = nullptr;
};

} // namespace korrin
