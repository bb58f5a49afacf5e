#pragma once

#include "io/CappedRead.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korrin {

// What the editor saves: the music string exactly as typed, its TEMPO value (1-255) and its
// General MIDI instrument (1-128). A plain text file carries only the music string.
struct Melody {
    std::string music;
    std::optional<int> tempo;
    std::optional<int> instrument;
};

// Failure to read a file; the message names the file and the reason.
class FileReadError : public std::runtime_error {
public:
    enum class Kind {
        Failed,             // the system refused (missing, no permission, a folder, ...)
        TooLarge,           // past the input limit (kInputLimitBytes)
        UnsupportedVersion, // a melody file of a format this version does not know
    };
    explicit FileReadError(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A melody file (.kmus, text/x-korrinmusic) is one header line followed by the music string,
// byte for byte, up to the end of the file:
//
//     #korrinmusic 1 tempo=130 instrument=1\n
//     O4 4CDEF...
//
// `1` is the format version; then `key=value` pairs separated by single blanks, of which a
// reader ignores those it does not know. The header may also end in "\r\n". Any file whose
// first line does not start with "#korrinmusic " is a plain text file: all of it is music.
class MelodyFile {
public:
    static constexpr std::string_view kMagic = "#korrinmusic ";
    static constexpr int kVersion = 1;
    static constexpr int kDefaultTempo = 130;
    static constexpr int kDefaultInstrument = 1;
    static constexpr int kMinInstrument = 1;
    static constexpr int kMaxInstrument = 128;

    // Header pairs beyond tempo and instrument, written in the order given.
    using ExtraKeys = std::vector<std::pair<std::string, std::string>>;

    struct Contents {
        Melody melody;
        bool isMelodyFile = false;
        // One English sentence per header value that was missing or unusable and replaced
        // (by the default or the nearest bound); the caller shows them.
        std::vector<std::string> warnings;
        // Bytes of the music string that are no valid UTF-8; they stay in melody.music as
        // they were. The offset counts from the start of the music string.
        std::size_t invalidUtf8Bytes = 0;
        std::size_t firstInvalidUtf8Offset = 0;
        // Every header pair as read (the first of repeated keys), tempo and instrument too.
        std::map<std::string, std::string, std::less<>> header;
    };

    // Reads a melody file or a plain text file of at most `limit` bytes (a larger or endless
    // one is refused as TooLarge). Throws FileReadError.
    static Contents Read(const std::filesystem::path& path, std::size_t limit = kInputLimitBytes);
    // The same for bytes already in memory; `name` is the file named in messages.
    static Contents Decode(std::string bytes, std::string_view name);

    // The file's bytes. A missing tempo or instrument is written as the default, one out of
    // range as its nearest bound, so what is written reads back without warnings. Extra keys
    // must be non-empty and hold no blank, '=' (keys), CR or LF: std::invalid_argument if not.
    static std::string Encode(const Melody& melody, const ExtraKeys& extraKeys = {});
    // The first line of Encode, with its line end: what goes before the music string.
    static std::string Header(const Melody& melody, const ExtraKeys& extraKeys = {});
    // Encode, written atomically (AtomicFile) without a second copy of the music string in
    // memory. Throws FileWriteError.
    static void Write(const std::filesystem::path& path, const Melody& melody,
                      const ExtraKeys& extraKeys = {});

    // Counts the bytes of `text` that belong to no valid UTF-8 sequence (overlong forms,
    // surrogates and values past U+10FFFF are invalid); `firstOffset` gets the first one's.
    static std::size_t CountInvalidUtf8(std::string_view text, std::size_t& firstOffset);
};

} // namespace korrin
