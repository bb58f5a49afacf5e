/*
 * Assembles big-endian values and byte runs from the stream's single-byte reads and its position;
 * data that ends after 12 34 reads as 0x12340000.
 */
#include "smf/SmfByteStream.h"

#include <algorithm>

namespace korrin {

std::uint16_t SmfByteStream::ReadUInt16() {
    // Read in a statement of its own, so the high byte is surely taken first.
    const auto high = static_cast<std::uint16_t>(ReadUInt8() << 8);
    return static_cast<std::uint16_t>(high | ReadUInt8());
}

std::uint32_t SmfByteStream::ReadUInt32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | ReadUInt8();
    }
    return value;
}

std::span<const std::uint8_t> SmfByteStream::ReadBytes(std::size_t count) {
    const std::size_t taken = std::min(count, Remaining());
    const auto run = bytes_.subspan(std::min(position_, bytes_.size()), taken);
    position_ += taken;
    return run;
}

} // namespace korrin
