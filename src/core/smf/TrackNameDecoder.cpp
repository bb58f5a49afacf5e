/*
 * Turns raw name bytes into UTF-8 by trying encodings from strictest to loosest. DecodeTrackName
 * returns the bytes unchanged if IsValidUtf8 accepts them, then tries FromCp932, and falls back to
 * FromLatin1, which cannot fail. The order matters: Latin-1 accepts anything, so an earlier place
 * would keep the other readings from being tried. An empty name counts as valid UTF-8 and stays
 * empty.
 */
#include "smf/TrackNameDecoder.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace korrin {
namespace {

struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Number of continuation bytes a lead byte announces, or -1 for a byte that cannot lead.
int ContinuationCount(unsigned char lead) {
    if (lead < 0x80) {
        return 0;
    }
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms of
    // ASCII, so none of them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return -1;
}

// The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
    }
}

std::optional<std::string> FromCp932(std::string_view bytes) {
    const IconvHandle handle(iconv_open("UTF-8", "CP932"));
    if (handle.get() == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // Two Shift_JIS bytes become at most three UTF-8 bytes; one byte at most three too
    // (half-width katakana).
    std::string out(bytes.size() * 3 + 4, '\0');
    // iconv wants a pointer to mutable char and moves it along as it reads, hence the copy.
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // One invalid or cut-off sequence rejects the whole name, so a half-converted text is never
    // returned.
    if (iconv(handle.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // outLeft is the room not used, so this trims the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

std::string FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // The top two bits go into the first byte and the low six into the second: 0xE9
            // becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int count = ContinuationCount(lead);
        // A sequence needs count + 1 bytes. With a three-byte lead and two bytes left, 2 <= 2
        // rejects it, which keeps the reads below in bounds.
        if (count < 0 || bytes.size() - i <= static_cast<std::size_t>(count)) {
            return false;
        }
        for (int k = 1; k <= count; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            const bool fits = k == 1 ? SecondByteFits(lead, next) : (next & 0xC0) == 0x80;
            if (!fits) {
                return false;
            }
        }
        i += static_cast<std::size_t>(count) + 1;
    }
    return true;
}

std::string DecodeTrackName(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    if (auto text = FromCp932(bytes)) {
        return *std::move(text);
    }
    return FromLatin1(bytes);
}

} // namespace korrin
