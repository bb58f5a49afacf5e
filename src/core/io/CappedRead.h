#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace korrin {

// The most input any command or dialog reads into memory: a MIDI file, or a music string from
// standard input. No real file comes near it; endless sources (/dev/zero, a FIFO that is never
// closed, a pipe from `yes`) stop here instead of taking all memory.
inline constexpr std::size_t kInputLimitBytes = std::size_t{256} << 20;

enum class CappedReadOutcome {
    Read,     // everything up to the end of the stream
    TooLarge, // the stream holds more than the limit
    Failed,   // a read error (errno tells which)
};

// Appends what `stream` yields, up to its end, to `into` (a std::string or a byte vector),
// holding at most `limit` bytes in `into` in all. A regular file whose remaining size already
// passes the limit is refused before anything is read; any other stream is read until it ends
// or passes the limit, so at most `limit` bytes and one read buffer are ever held. After
// TooLarge or Failed `into` holds a part of the stream.
template <typename Bytes>
CappedReadOutcome ReadCapped(std::FILE* stream, Bytes& into, std::size_t limit = kInputLimitBytes);

// "NAME is larger than the 256 MiB limit" (the limit in bytes when it is no whole MiB).
std::string TooLargeMessage(std::string_view name, std::size_t limit = kInputLimitBytes);

} // namespace korrin
