/*
 * Turns files or bytes in memory into a music string with its settings, and back. Read loads a
 * bounded number of bytes and hands them to Decode, which splits off a header line if the magic is
 * there, checks its version before using its values, and replaces unusable settings with a warning
 * instead of failing. Header builds the line that both Encode and Write put before the music, so
 * the two produce the same bytes.
 */
#include "io/MelodyFile.h"

#include "io/AtomicFile.h"
#include "music/TempoCurve.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace korrin {
namespace {

// Closes the stream on every way out of Read, exceptions included. A unique_ptr does not call its
// deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string CannotRead(std::string_view name, const std::string& reason) {
    return "cannot read '" + std::string(name) + "': " + reason;
}

// Larger than any bound checked here, small enough for an int.
constexpr long long kSaturation = 1'000'000'000;

// A whole number written as optional sign and digits, held at +-kSaturation when larger;
// nothing when the text is anything else.
std::optional<long long> WholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign is no number either, just like an empty text.
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Capping at each digit keeps the product small enough for long long however many digits
        // follow: 99999999999 ends at 1000000000. The loop still runs to the end, so a letter
        // after a huge number is still refused.
        value = std::min(kSaturation, value * 10 + (c - '0'));
    }
    return negative ? -value : value;
}

// The value of a header key between `low` and `high`; the default or the nearest bound, with a
// warning, when it is missing or unusable.
int BoundedValue(const MelodyFile::Contents& contents, std::string_view key, int low, int high,
                 int fallback, std::string_view name, std::vector<std::string>& warnings) {
    const std::string prefix = std::string(name) + ": ";
    const auto found = contents.header.find(key);
    if (found == contents.header.end()) {
        warnings.push_back(prefix + "no " + std::string(key) + " given; using " +
                           std::to_string(fallback));
        return fallback;
    }
    const std::optional<long long> value = WholeNumber(found->second);
    if (!value) {
        warnings.push_back(prefix + std::string(key) + " '" + found->second +
                           "' is no whole number; using " + std::to_string(fallback));
        return fallback;
    }
    // A saturated number lies outside the bounds too, so it gets the nearest one like any other.
    // With bounds 1 and 128, 999 gives 128 and -5 gives 1.
    if (*value < low || *value > high) {
        const int nearest = *value < low ? low : high;
        warnings.push_back(prefix + std::string(key) + " " + found->second + " is outside " +
                           std::to_string(low) + "-" + std::to_string(high) + "; using " +
                           std::to_string(nearest));
        return nearest;
    }
    return static_cast<int>(*value);
}

// Splits the header (after the magic) into its version and its key=value pairs.
std::string_view ParseHeader(std::string_view line, MelodyFile::Contents& contents) {
    std::string_view version;
    bool first = true;
    while (!line.empty() || first) {
        const std::size_t blank = line.find(' ');
        const std::string_view field = line.substr(0, blank);
        // Cuts off the field and one blank: "1 tempo=130" gives "1", then "tempo=130". Two blanks
        // in a row yield an empty field, which has no '=' and is skipped.
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        if (first) {
            version = field;
            first = false;
            continue;
        }
        // The first '=' splits the pair, so "a=b=c" has the key "a" and the value "b=c", and a
        // field starting with '=' is dropped. emplace leaves a key that is already there alone,
        // which is why the first of repeated keys counts.
        const std::size_t equals = field.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            contents.header.emplace(std::string(field.substr(0, equals)),
                                    std::string(field.substr(equals + 1)));
        }
    }
    return version;
}

void CheckVersion(std::string_view version, std::string_view name) {
    const std::optional<long long> number = WholeNumber(version);
    if (number && *number == MelodyFile::kVersion) {
        return;
    }
    // The number is tested before it is compared, because a version such as "x" has none. Zero,
    // negative and empty versions count as unknown, not as newer.
    const std::string reason =
        number && *number > MelodyFile::kVersion
            ? "it is a melody file of format version " + std::string(version) +
                  ", newer than this KorrinMusic reads (version 1)"
            : "it is a melody file of unknown format version '" + std::string(version) + "'";
    throw FileReadError(CannotRead(name, reason), FileReadError::Kind::UnsupportedVersion);
}

// A blank would end the field and a line break the header, so neither may occur in a key or a
// value. A value may hold '=' because ParseHeader splits at the first one.
bool UsableKey(std::string_view key, bool isName) {
    return !key.empty() && key.find_first_of(isName ? " =\r\n" : " \r\n") == std::string::npos;
}

// 1 to 4 for a valid UTF-8 sequence at `i`, 0 when the byte there starts none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut short by the
    // end of the text fails the checks below without a length test of its own.
    const auto byte = [&](std::size_t at) {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
    };
    const unsigned lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    const auto continuation = [&](std::size_t at) { return (byte(at) & 0xC0u) == 0x80u; };
    const unsigned second = byte(i + 1);
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(i + 1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms (E0 80-9F) and no surrogates (ED A0-BF).
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        // The range for the second byte lies within 80-BF, so it also serves as its continuation
        // test. E2 82 AC gives 3.
        return second >= low && second <= high && continuation(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms (F0 80-8F) and nothing past U+10FFFF (F4 90-BF).
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return second >= low && second <= high && continuation(i + 2) && continuation(i + 3) ? 4
                                                                                             : 0;
    }
    // Reached by stray continuation bytes (80-BF), by C0 and C1, and by F5-FF.
    return 0;
}

} // namespace

MelodyFile::Contents MelodyFile::Read(const std::filesystem::path& path, std::size_t limit) {
    const std::string name = path.string();
    // Cleared so that the messages below cannot report a code left over from before this call.
    errno = 0;
    const FileHandle handle(std::fopen(path.c_str(), "rb"));
    if (!handle) {
        throw FileReadError(CannotRead(name, std::strerror(errno)));
    }
    std::string bytes;
    switch (ReadCapped(handle.get(), bytes, limit)) {
    case CappedReadOutcome::Read:
        return Decode(std::move(bytes), name);
    case CappedReadOutcome::TooLarge:
        throw FileReadError(TooLargeMessage("'" + name + "'", limit),
                            FileReadError::Kind::TooLarge);
    // Goes on to the throw below while the stream is still open, so closing it cannot replace the
    // errno of the failed read.
    case CappedReadOutcome::Failed:
        break;
    }
    throw FileReadError(CannotRead(name, std::strerror(errno)));
}

MelodyFile::Contents MelodyFile::Decode(std::string bytes, std::string_view name) {
    Contents contents;
    if (bytes.starts_with(kMagic)) {
        const std::size_t newline = bytes.find('\n');
        // Without a line end the whole file is header and the music is empty.
        const std::size_t musicStart = newline == std::string::npos ? bytes.size() : newline + 1;
        std::string_view line = std::string_view(bytes).substr(0, musicStart);
        line.remove_prefix(kMagic.size());
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        // Tested after the '\n' is gone, since "\r\n" has the '\r' in front of it. Left in place,
        // it would become part of the last value, and "instrument=1\r" would be no whole number.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        CheckVersion(ParseHeader(line, contents), name);
        contents.isMelodyFile = true;
        // Set only in this branch: for plain text both settings stay empty, which tells the caller
        // that the file named none.
        contents.melody.tempo =
            BoundedValue(contents, "tempo", TempoCurve::kMinTempo, TempoCurve::kMaxTempo,
                         kDefaultTempo, name, contents.warnings);
        contents.melody.instrument =
            BoundedValue(contents, "instrument", kMinInstrument, kMaxInstrument, kDefaultInstrument,
                         name, contents.warnings);
        // Must come after the last use of line and of the version, which are views into bytes. The
        // pairs in contents.header are copies and stay valid.
        bytes.erase(0, musicStart);
    }
    contents.melody.music = std::move(bytes);
    // Runs once the header is gone, so the offset counts from the start of the music.
    contents.invalidUtf8Bytes =
        CountInvalidUtf8(contents.melody.music, contents.firstInvalidUtf8Offset);
    return contents;
}

std::string MelodyFile::Encode(const Melody& melody, const ExtraKeys& extraKeys) {
    const std::string header = Header(melody, extraKeys);
    std::string bytes;
    bytes.reserve(header.size() + melody.music.size());
    bytes += header;
    bytes += melody.music;
    return bytes;
}

std::string MelodyFile::Header(const Melody& melody, const ExtraKeys& extraKeys) {
    const int tempo = std::clamp(melody.tempo.value_or(kDefaultTempo), TempoCurve::kMinTempo,
                                 TempoCurve::kMaxTempo);
    // The default fills in first, then the bounds apply: a missing instrument gives 1, 0 gives 1
    // and 200 gives 128.
    const int instrument =
        std::clamp(melody.instrument.value_or(kDefaultInstrument), kMinInstrument, kMaxInstrument);
    std::string header = std::string(kMagic) + std::to_string(kVersion) +
                         " tempo=" + std::to_string(tempo) +
                         " instrument=" + std::to_string(instrument);
    for (const auto& [key, value] : extraKeys) {
        // The two settings are already in the line, and since the first of repeated keys wins on
        // reading, a second one would be lost. A caller passing on pairs from Contents::header
        // must leave these two out, and also pairs with an empty value, which Decode accepts.
        if (!UsableKey(key, true) || !UsableKey(value, false) || key == "tempo" ||
            key == "instrument") {
            throw std::invalid_argument("unusable melody file header pair '" + key + "=" + value +
                                        "'");
        }
        header += ' ' + key + '=' + value;
    }
    header += '\n';
    return header;
}

void MelodyFile::Write(const std::filesystem::path& path, const Melody& melody,
                       const ExtraKeys& extraKeys) {
    // If Header or an Append throws, the destructor removes the temporary file and the target
    // stays as it was. Only Commit puts the new file in place.
    AtomicFile file(path);
    file.Append(Header(melody, extraKeys));
    file.Append(melody.music);
    file.Commit();
}

std::size_t MelodyFile::CountInvalidUtf8(std::string_view text, std::size_t& firstOffset) {
    std::size_t invalid = 0;
    firstOffset = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            // True for the first invalid byte only. As firstOffset is also 0 when nothing is
            // invalid, the returned count must be looked at first.
            if (invalid++ == 0) {
                firstOffset = i;
            }
            // Moves on by one byte, so a valid character after a broken sequence is still
            // recognised: E2 82 41 counts two invalid bytes and then accepts 41.
            ++i;
        } else {
            i += length;
        }
    }
    return invalid;
}

} // namespace korrin
