/*
 * Parses a whole Standard MIDI File held in memory: each constructor here puts the bytes in a
 * shared buffer, then Read checks the header and builds tracks from one stream until the data
 * ends.
 */
#include "smf/ZanMidiClass.h"

#include "smf/MidiBytes.h"
#include "smf/ReadWholeFile.h"
#include "smf/SmfByteStream.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace korrin {
namespace {

constexpr std::uint32_t kHeaderLength = MidiBytes::kHeaderLength;

// In any letter case.
bool IsHeaderType(std::span<const std::uint8_t> type) {
    constexpr std::string_view kType = MidiBytes::kHeaderChunkType;
    return type.size() == kType.size() &&
           std::equal(type.begin(), type.end(), kType.begin(), [](std::uint8_t a, char b) {
               return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

ZanMidiClass::ZanMidiClass(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {
    Read();
}

// A null pointer becomes an empty buffer, since Read dereferences bytes_ without a check.
ZanMidiClass::ZanMidiClass(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : bytes_(bytes ? std::move(bytes) : std::make_shared<const std::vector<std::uint8_t>>()) {
    Read();
}

ZanMidiClass::ZanMidiClass(const std::filesystem::path& file)
    : ZanMidiClass(ReadWholeFile(file).bytes) {}

void ZanMidiClass::Read() {
    SmfByteStream stream(*bytes_);
    if (!IsHeaderType(stream.ReadBytes(4)) || stream.ReadUInt32() != kHeaderLength) {
        return;
    }
    mFormat = stream.ReadUInt16();
    mNumTracks = stream.ReadUInt16();
    mDeltatime = stream.ReadUInt16();
    // The end-of-file test follows each track, so a bare header still yields one track.
    do {
        // Each track moves the stream past its own events, so the next one starts where it
        // stopped. mNumTracks is stored but does not bound the loop.
        mTrack.emplace_back(stream);
    } while (!stream.AtEnd());
}

} // namespace korrin
