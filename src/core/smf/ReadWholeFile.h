#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korrin {

struct WholeFile {
    std::vector<std::uint8_t> bytes;
    // Empty when the file was read; otherwise why not, e.g. "cannot open x.mid: No such file
    // or directory".
    std::string error;
};

// Reads a file's bytes in one go (the SMF reader works on memory, never on a stream).
WholeFile ReadWholeFile(const std::filesystem::path& file);

} // namespace korrin
