/*
 * Loads a file into memory up to a limit and reports failure as text in the result. Bytes are
 * returned only on success.
 */
#include "smf/ReadWholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace korrin {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string Failure(const char* what, const std::filesystem::path& file, int error) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
}

} // namespace

WholeFile ReadWholeFile(const std::filesystem::path& file, std::size_t limit) {
    WholeFile result;
    // Cleared so that a code left by some earlier call is not reported as the cause of a failure
    // here.
    errno = 0;
    const FileHandle handle(std::fopen(file.c_str(), "rb"));
    if (!handle) {
        result.error = Failure("cannot open", file, errno);
        return result;
    }
    switch (ReadCapped(handle.get(), result.bytes, limit)) {
    case CappedReadOutcome::Read:
        return result;
    case CappedReadOutcome::TooLarge:
        result.tooLarge = true;
        result.error = TooLargeMessage(file.string(), limit);
        break;
    case CappedReadOutcome::Failed:
        result.error = Failure("cannot read", file, errno);
        break;
    }
    // Drops whatever was read before the limit or the error, so a caller never sees part of a
    // file.
    result.bytes = {};
    return result;
}

} // namespace korrin
