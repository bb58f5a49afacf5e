#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin {

// Big-endian reads over bytes already in memory. Reading past the end never fails: missing
// bytes read as zero and byte runs come back short, which is what lets the reader finish a
// truncated track with zero-filled fields instead of stopping.
class SmfByteStream {
public:
    explicit SmfByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return position_ >= bytes_.size(); }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return AtEnd() ? 0 : bytes_.size() - position_; }

    std::uint8_t ReadUInt8() {
        if (position_ >= bytes_.size()) {
            return 0;
        }
        return bytes_[position_++];
    }
    std::uint16_t ReadUInt16();
    std::uint32_t ReadUInt32();
    // Up to `count` bytes: fewer when the data ends first. The span points into the stream's
    // bytes, so it lives as long as they do.
    std::span<const std::uint8_t> ReadBytes(std::size_t count);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

} // namespace korrin
