#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korrin {
namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string Describe(const std::filesystem::path& target, int error) {
    return "cannot write '" + target.string() + "': " + std::strerror(error);
}

const char* KindOf(mode_t mode) {
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

// The file a chain of symlinks leads to (which need not exist yet); `path` itself when it is
// no symlink.
std::filesystem::path FollowLinks(const std::filesystem::path& target) {
    std::filesystem::path path = target;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            return path; // not a link (or nothing there): write this path
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    throw FileWriteError(Describe(target, ELOOP));
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temporary;
}

} // namespace

AtomicFile::AtomicFile(const std::filesystem::path& target)
    : target_(target), resolved_(FollowLinks(target)), temporary_(TemporaryPathFor(resolved_)),
      existing_(Check()) {
    // A file that replaces another starts private and takes the other's mode when committed.
    const mode_t mode = existing_.exists ? 0600 : 0666;
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
        throw FileWriteError(Describe(target_, errno));
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

AtomicFile::Existing AtomicFile::Check() const {
    struct stat status {};
    if (::stat(resolved_.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return {}; // a new file (or a missing folder, which creating the file reports)
        }
        throw FileWriteError(Describe(target_, errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileWriteError(Describe(target_, EISDIR), FileWriteError::Kind::NotRegularFile);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileWriteError("cannot write '" + target_.string() + "': it is " +
                                 KindOf(status.st_mode) + ", not a regular file",
                             FileWriteError::Kind::NotRegularFile);
    }
    // The super-user may write anything, so a file without any write permission counts as
    // read-only for everyone.
    const bool noWriteBits = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBits || ::faccessat(AT_FDCWD, resolved_.c_str(), W_OK, AT_EACCESS) != 0) {
        if (!noWriteBits && errno != EACCES && errno != EPERM) {
            throw FileWriteError(Describe(target_, errno));
        }
        throw FileWriteError("cannot write '" + target_.string() + "': the file is read-only",
                             FileWriteError::Kind::ReadOnly);
    }
    return {true, status.st_mode, status.st_uid, status.st_gid};
}

void AtomicFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void AtomicFile::Commit() {
    if (::fsync(fd_) != 0) {
        Fail(errno);
    }
    Existing now;
    try {
        now = Check();
    } catch (const FileWriteError&) {
        Discard();
        throw;
    }
    if (now.exists) {
        // Only the super-user may give a file away; others keep their own ownership.
        [[maybe_unused]] const int ignored = ::fchown(fd_, now.owner, now.group);
        // After fchown, which clears set-user-ID bits.
        if (::fchmod(fd_, now.mode & 07777) != 0) {
            Fail(errno);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (std::rename(temporary_.c_str(), resolved_.c_str()) != 0) {
        Fail(errno);
    }
    temporary_.clear();
}

void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

void AtomicFile::Fail(int error) {
    Discard();
    throw FileWriteError(Describe(target_, error));
}

void AtomicFile::Write(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.Append(bytes);
    file.Commit();
}

} // namespace korrin
