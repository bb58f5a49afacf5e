// Any bytes as a file the editor opens: a melody file or a text file. Crashes, sanitizer
// reports and broken invariants fail; what is read is written again and must read back the same.
#include "io/MelodyFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using korrin::MelodyFile;

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MelodyFile::Contents read;
    try {
        read = MelodyFile::Decode(bytes, "fuzz");
    } catch (const korrin::FileReadError& error) {
        Require(error.kind() == korrin::FileReadError::Kind::UnsupportedVersion);
        Require(bytes.starts_with(MelodyFile::kMagic));
        return 0;
    }
    const std::string& music = read.melody.music;
    Require(read.invalidUtf8Bytes <= music.size());
    Require(read.invalidUtf8Bytes == 0 || read.firstInvalidUtf8Offset < music.size());
    if (!read.isMelodyFile) {
        Require(music == bytes && !read.melody.tempo && !read.melody.instrument);
        Require(read.warnings.empty());
        return 0;
    }
    Require(bytes.ends_with(music));
    Require(read.melody.tempo >= 1 && read.melody.tempo <= 255);
    Require(read.melody.instrument >= 1 && read.melody.instrument <= 128);
    const MelodyFile::Contents again = MelodyFile::Decode(MelodyFile::Encode(read.melody), "fuzz");
    Require(again.isMelodyFile && again.warnings.empty());
    Require(again.melody.music == music && again.melody.tempo == read.melody.tempo &&
            again.melody.instrument == read.melody.instrument);
    Require(again.invalidUtf8Bytes == read.invalidUtf8Bytes);
    return 0;
}
