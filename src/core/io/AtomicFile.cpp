#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace korrin {
namespace {

std::string Describe(const std::filesystem::path& target, int error) {
    return "cannot write '" + target.string() + "': " + std::strerror(error);
}

// Closes the descriptor when the write is abandoned half-way.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::filesystem::path AtomicFile::TemporaryPathFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temporary;
}

void AtomicFile::Write(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    FdCloser file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        throw FileWriteError(Describe(target, errno));
    }
    try {
        WriteAll(file.fd, bytes);
        if (::fsync(file.fd) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        const int fd = file.fd;
        file.fd = -1;
        if (::close(fd) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& e) {
        Discard(temporary);
        throw FileWriteError(Describe(target, e.code().value()));
    }
    Commit(temporary, target);
}

void AtomicFile::Commit(const std::filesystem::path& temporary,
                        const std::filesystem::path& target) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        Discard(temporary);
        throw FileWriteError(Describe(target, error));
    }
}

void AtomicFile::Discard(const std::filesystem::path& temporary) noexcept {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
}

} // namespace korrin
