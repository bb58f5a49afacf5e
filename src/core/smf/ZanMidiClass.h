#pragma once

#include "smf/ZanMidiTrackClass.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace korrin {

// A Standard MIDI File read in one go into its header words and track chunks. Reading never
// fails: a file that cannot be read, does not start with "MThd" (any letter case) or has a
// header length other than 6 yields zero header words and no tracks.
//
// The file's bytes are kept (shared between copies) because event data points into them.
class ZanMidiClass {
public:
    ZanMidiClass() = default;
    explicit ZanMidiClass(std::vector<std::uint8_t> bytes);
    // Bytes already shared elsewhere (read once, parsed again without a copy).
    explicit ZanMidiClass(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    explicit ZanMidiClass(const std::filesystem::path& file);

    std::int32_t mFormat = 0;
    std::int32_t mNumTracks = 0;
    std::vector<ZanMidiTrackClass> mTrack;
    std::int32_t mDeltatime = 0;

    std::size_t FileSize() const { return bytes_ ? bytes_->size() : 0; }

private:
    void Read();

    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

} // namespace korrin
