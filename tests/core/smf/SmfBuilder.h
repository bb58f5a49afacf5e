/*
 * Builds MIDI files in memory, byte by byte, for the tests to read back. TrackEvents collects one
 * track's events, and its end() yields the bytes that SmfBuilder::track wraps in a chunk. Calls
 * append in the order they are made, so header() comes first and bytes() copies out whatever has
 * been gathered so far.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace korrin::test {

using Bytes = std::vector<std::uint8_t>;

// Seven bits per byte, highest group first, with the top bit set on all but the last: 480 splits
// into 0x60 and 3 and is written 83 60. Five groups cover 32 bits.
inline void AppendVarLen(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    // The body runs once even for 0, which must still give one byte.
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

inline void AppendBig(Bytes& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Standard MIDI File bytes for tests: a header and track chunks whose events are given as
// raw bytes, so every fixture stays readable in the test itself.
class SmfBuilder {
public:
    // numTracks is written as given, not checked against the chunks added.
    SmfBuilder& header(std::uint16_t format, std::uint16_t division, std::uint16_t numTracks = 1) {
        bytes_.insert(bytes_.end(), {'M', 'T', 'h', 'd'});
        AppendBig(bytes_, 6, 4);
        AppendBig(bytes_, format, 2);
        AppendBig(bytes_, numTracks, 2);
        AppendBig(bytes_, division, 2);
        return *this;
    }
    SmfBuilder& track(const Bytes& events) {
        bytes_.insert(bytes_.end(), {'M', 'T', 'r', 'k'});
        AppendBig(bytes_, static_cast<std::uint32_t>(events.size()), 4);
        bytes_.insert(bytes_.end(), events.begin(), events.end());
        return *this;
    }
    // Adds no chunk header, so a test can supply a chunk whose declared length is wrong.
    SmfBuilder& raw(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Track events written at absolute tick positions, converted to delta times; end() closes
// the track with FF 2F 00.
class TrackEvents {
public:
    TrackEvents& at(std::uint32_t position, std::initializer_list<std::uint8_t> event) {
        // Positions must not decrease, since the unsigned difference would wrap to a huge delta.
        AppendVarLen(bytes_, position - last_);
        last_ = position;
        bytes_.insert(bytes_.end(), event.begin(), event.end());
        return *this;
    }
    TrackEvents& meta(std::uint32_t position, std::uint8_t type, const Bytes& data) {
        AppendVarLen(bytes_, position - last_);
        last_ = position;
        bytes_.push_back(0xFF);
        bytes_.push_back(type);
        AppendVarLen(bytes_, static_cast<std::uint32_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    TrackEvents& name(std::string_view text) {
        return meta(last_, 0x03, Bytes(text.begin(), text.end()));
    }
    Bytes end() const {
        // Closes a copy, so more events can still be added to this object.
        Bytes done = bytes_;
        done.insert(done.end(), {0x00, 0xFF, 0x2F, 0x00});
        return done;
    }

private:
    Bytes bytes_;
    std::uint32_t last_ = 0;
};

} // namespace korrin::test
