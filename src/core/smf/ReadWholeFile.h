#pragma once

#include "io/CappedRead.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korrin {

struct WholeFile {
    std::vector<std::uint8_t> bytes;
    // Empty when the file was read; otherwise why not, e.g. "cannot open x.mid: No such file
    // or directory" or "x.mid is larger than the 256 MiB limit".
    std::string error;
    // The file holds more than the limit (and nothing of it is kept).
    bool tooLarge = false;
};

// Reads a file's bytes in one go (the SMF reader works on memory, never on a stream), up to
// `limit` bytes: a larger file, or an endless one such as /dev/zero or a FIFO, is an error.
WholeFile ReadWholeFile(const std::filesystem::path& file, std::size_t limit = kInputLimitBytes);

} // namespace korrin
