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

// A regular file's size lets us read it with one allocation; other files just grow.
std::size_t SizeHint(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

} // namespace

WholeFile ReadWholeFile(const std::filesystem::path& file) {
    WholeFile result;
    errno = 0;
    const FileHandle handle(std::fopen(file.c_str(), "rb"));
    if (!handle) {
        result.error = Failure("cannot open", file, errno);
        return result;
    }
    std::size_t filled = 0;
    result.bytes.resize(SizeHint(file) + 1); // one spare byte detects growth while reading
    for (;;) {
        const std::size_t count =
            std::fread(result.bytes.data() + filled, 1, result.bytes.size() - filled, handle.get());
        filled += count;
        if (filled < result.bytes.size()) {
            break;
        }
        result.bytes.resize(result.bytes.size() * 2);
    }
    if (std::ferror(handle.get())) {
        result.error = Failure("cannot read", file, errno);
        result.bytes = {};
        return result;
    }
    result.bytes.resize(filled);
    return result;
}

} // namespace korrin
