#include "io/CappedRead.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korrin {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes left to read in a regular file, or -1 when the stream has no such size (a pipe, a
// terminal, a device).
std::int64_t RegularFileBytesLeft(std::FILE* stream) {
    const int descriptor = fileno(stream);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    return position < 0 ? -1 : std::max<std::int64_t>(0, info.st_size - position);
}

// Grows the capacity geometrically but never past the limit, so an endless stream ends with
// one buffer of the limit's size rather than one twice as large.
template <typename Bytes> void MakeRoom(Bytes& into, std::size_t needed, std::size_t limit) {
    if (needed > into.capacity()) {
        into.reserve(std::min(std::max(needed, 2 * into.capacity()), limit));
    }
}

} // namespace

template <typename Bytes>
CappedReadOutcome ReadCapped(std::FILE* stream, Bytes& into, std::size_t limit) {
    if (into.size() > limit) {
        return CappedReadOutcome::TooLarge;
    }
    const std::int64_t left = RegularFileBytesLeft(stream);
    if (left >= 0) {
        if (static_cast<std::uint64_t>(left) > limit - into.size()) {
            return CappedReadOutcome::TooLarge;
        }
        // One more byte would only be needed if the file grew while being read.
        MakeRoom(into, into.size() + static_cast<std::size_t>(left), limit);
    }
    char buffer[kChunkBytes];
    for (;;) {
        // Never more than one byte past the limit: that byte is enough to know.
        const std::size_t room = limit - into.size();
        const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
        const std::size_t count = std::fread(buffer, 1, wanted, stream);
        if (count == 0) {
            break;
        }
        if (count > room) {
            return CappedReadOutcome::TooLarge;
        }
        MakeRoom(into, into.size() + count, limit);
        into.insert(into.end(), buffer, buffer + count);
    }
    return std::ferror(stream) ? CappedReadOutcome::Failed : CappedReadOutcome::Read;
}

template CappedReadOutcome ReadCapped(std::FILE*, std::string&, std::size_t);
template CappedReadOutcome ReadCapped(std::FILE*, std::vector<std::uint8_t>&, std::size_t);

std::string TooLargeMessage(std::string_view name, std::size_t limit) {
    const std::string size = limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                               : std::to_string(limit) + " bytes";
    return std::string(name) + " is larger than the " + size + " limit";
}

} // namespace korrin
