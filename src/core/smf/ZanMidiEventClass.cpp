#include "smf/ZanMidiEventClass.h"

#include "smf/SmfByteStream.h"

namespace korrin {

// Files with millions of events are held whole; every byte of an event counts.
static_assert(sizeof(ZanMidiEventClass) <= 32);

std::uint32_t ZanMidiEventClass::ReadVarLen(SmfByteStream& stream) {
    std::uint8_t byte = stream.ReadUInt8();
    std::uint32_t value = byte & MidiBytes::kVarLenBits;
    while ((byte & MidiBytes::kVarLenMore) != 0) {
        byte = stream.ReadUInt8();
        value = (value << 7) | (byte & MidiBytes::kVarLenBits);
    }
    return value;
}

ZanMidiEventClass::ZanMidiEventClass(SmfByteStream& stream, const ZanMidiEventClass& previous) {
    mDeltatime = ReadVarLen(stream);
    const std::uint8_t first = stream.ReadUInt8();
    const bool runningStatus = first < MidiBytes::kStatusBit;
    mEvent = runningStatus ? previous.mEvent : first;
    if (mEvent >= MidiBytes::kFirstSystemStatus) {
        if (mEvent == MidiBytes::kMetaStatus) {
            SetMeta(stream.ReadUInt8());
        }
        ReadData(stream);
    } else if (mEvent >= MidiBytes::kStatusBit) {
        ReadChannelData(stream, first, runningStatus);
    }
    // A status below 0x80 (a track that starts with a data byte) reads nothing more.
    mPosition = previous.mPosition + mDeltatime;
    mId = previous.mId + 1;
}

void ZanMidiEventClass::ReadData(SmfByteStream& stream) {
    mDataSize = ReadVarLen(stream);
    // Lengths of 2^31 and more count as not above zero. Only what the file still holds is
    // taken, whatever the declared length.
    if (static_cast<std::int32_t>(mDataSize) > 0) {
        const auto bytes = stream.ReadBytes(mDataSize);
        data_ = bytes.data();
        dataLength_ = static_cast<std::uint32_t>(bytes.size());
    }
}

void ZanMidiEventClass::ReadChannelData(SmfByteStream& stream, std::uint8_t firstByte,
                                        bool haveFirstByte) {
    mNote = haveFirstByte ? firstByte : stream.ReadUInt8();
    if (MidiBytes::HasSecondDataByte(mEvent)) {
        mVerosity = stream.ReadUInt8();
    }
}

bool ZanMidiEventClass::endoftrack() const {
    if (mEvent != MidiBytes::kMetaStatus || mMeta() != MidiBytes::kEndOfTrackType) {
        return false;
    }
    const std::string_view data = mData();
    return data.empty() || data.front() == '\0';
}

std::uint32_t ZanMidiEventClass::TempoMicroseconds() const {
    const std::string_view data = mData();
    if (Kind() != MidiEventKind::Meta || mMeta() != MidiBytes::kTempoType || data.size() < 3) {
        return 0;
    }
    const auto byte = [&data](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]));
    };
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
}

} // namespace korrin
