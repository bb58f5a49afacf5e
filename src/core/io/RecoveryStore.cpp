/*
 * Keeps one unsaved melody per instance in its own file, and finds, takes over or deletes the
 * files of instances that have ended. The constructor prepares the folder, picks one stem for both
 * the copy and the lock file, and holds the flock in lockFd_ until the destructor; Save and Remove
 * then work only on copy_. FindOrphans pairs copies and locks by stem and probes each with
 * TryLock. Claim and Discard repeat that probe before they change anything, because the list may
 * be out of date by then.
 */
#include "io/RecoveryStore.h"

#include "io/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korrin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "recovery-";
constexpr std::string_view kCopySuffix = ".kmus";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kSourceKey = "source";
// Tries at a name before giving up; a clash of process id and 64 random bits never happens
// in practice, so this only bounds the loop.
constexpr int kNameAttempts = 8;

std::string Reason(int error) {
    return std::strerror(error);
}

// A descriptor closed when it goes (the flock on it goes with it).
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

enum class LockState {
    Held,    // its owner is running
    Taken,   // free, and now held by the caller until the Descriptor goes
    Missing, // no lock file: nobody can hold it
};

// Probes by taking the lock without waiting. A flock belongs to one open of the file, so even a
// store in this same process shows as Held. On Taken, `holder` must outlive the work on the files,
// since its end gives the lock back.
LockState TryLock(const fs::path& lock, Descriptor& holder) {
    Descriptor fd(::open(lock.c_str(), O_RDWR | O_CLOEXEC));
    // Only a file that is not there proves that nobody holds it; any other failure to open counts
    // as Held, so that callers leave the copy alone.
    if (fd.get() < 0) {
        return errno == ENOENT ? LockState::Missing : LockState::Held;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return LockState::Held;
    }
    holder.reset(fd.release());
    return LockState::Taken;
}

// Each missing folder of `dir` is made private; `dir` itself is made private in any case.
void MakePrivateFolder(const fs::path& dir) {
    fs::path partial;
    // For "/a/b" this tries "/", "/a" and "/a/b" in turn; folders that exist answer EEXIST and
    // keep their mode.
    for (const fs::path& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw FileWriteError("cannot create the folder '" + partial.string() +
                                 "': " + Reason(errno));
        }
    }
    struct stat status {};
    if (::stat(dir.c_str(), &status) != 0) {
        throw FileWriteError("cannot use the folder '" + dir.string() + "': " + Reason(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw FileWriteError("cannot use the folder '" + dir.string() + "': " + Reason(ENOTDIR));
    }
    // The mask takes in the setuid, setgid and sticky bits, so a mode of 01700 is reset too.
    if ((status.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        throw FileWriteError("cannot make '" + dir.string() + "' private: " + Reason(errno));
    }
}

std::string RandomHex() {
    std::random_device device;
    const std::uint64_t value = (std::uint64_t{device()} << 32) | device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// "recovery-1234-0123456789abcdef" for "recovery-1234-0123456789abcdef.kmus" and the like.
std::optional<std::string> StemOf(const std::string& name, std::string_view suffix) {
    // At least one character must lie between prefix and suffix: "recovery-.kmus" has 9 + 5 = 14
    // characters and is turned away. Names ending in ".pending" match neither suffix, so scans
    // pass over them.
    if (name.size() <= kPrefix.size() + suffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(suffix)) {
        return std::nullopt;
    }
    return name.substr(0, name.size() - suffix.size());
}

// '%' is not in the set, so encoded text holds a '%' only at the start of an escape.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string SourceOf(const MelodyFile::Contents& contents) {
    const auto found = contents.header.find(kSourceKey);
    return found == contents.header.end() ? "" : RecoveryStore::PercentDecode(found->second);
}

} // namespace

fs::path RecoveryStore::DefaultDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && fs::path(state).is_absolute()) {
        return fs::path(state) / "korrinmusic";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0') {
        return fs::temp_directory_path() / ("korrinmusic-" + std::to_string(::getuid()));
    }
    return fs::path(home) / ".local" / "state" / "korrinmusic";
}

RecoveryStore::RecoveryStore(fs::path dir) : dir_(std::move(dir)) {
    MakePrivateFolder(dir_);
    // Each round draws a new stem. A clash at the open or at the link moves on to the next round,
    // and a set lockFd_ ends the loop.
    for (int attempt = 0; attempt < kNameAttempts && lockFd_ < 0; ++attempt) {
        const std::string stem =
            std::string(kPrefix) + std::to_string(::getpid()) + "-" + RandomHex();
        // Locked under a name no one looks for, then linked into place: a lock file is never
        // seen unlocked while its owner lives.
        const fs::path pending = dir_ / (stem + ".pending");
        Descriptor fd(::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw FileWriteError("cannot create a lock file in '" + dir_.string() +
                                 "': " + Reason(errno));
        }
        // The flock is on the file, not on its name, so it holds for the linked name and survives
        // the removal of the pending one. link also fails on an existing name, where a rename
        // would replace it.
        const fs::path lock = dir_ / (stem + std::string(kLockSuffix));
        const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
        // errno is copied after each step because the unlink below may overwrite it before a
        // message is built.
        const int error = errno;
        const bool linked = locked && ::link(pending.c_str(), lock.c_str()) == 0;
        const int linkError = errno;
        ::unlink(pending.c_str());
        if (!locked) {
            throw FileWriteError("cannot lock '" + pending.string() + "': " + Reason(error));
        }
        if (!linked) {
            if (linkError == EEXIST) {
                continue;
            }
            throw FileWriteError("cannot create '" + lock.string() + "': " + Reason(linkError));
        }
        lock_ = lock;
        copy_ = dir_ / (stem + std::string(kCopySuffix));
        lockFd_ = fd.release();
    }
    if (lockFd_ < 0) {
        throw FileWriteError("cannot find a free name for a recovery copy in '" + dir_.string() +
                             "'");
    }
}

RecoveryStore::~RecoveryStore() {
    // With the copy still there and the lock file gone, the copy is an orphan at once.
    ::unlink(lock_.c_str());
    ::close(lockFd_);
}

void RecoveryStore::Save(const Melody& melody, const std::string& sourceFileName) {
    MelodyFile::ExtraKeys keys;
    if (!sourceFileName.empty()) {
        keys.emplace_back(kSourceKey, PercentEncode(sourceFileName));
    }
    MelodyFile::Write(copy_, melody, keys);
}

void RecoveryStore::Remove() noexcept {
    // The error_code overload reports failure without throwing, as noexcept demands; a copy that
    // was never saved is no error.
    std::error_code ignored;
    fs::remove(copy_, ignored);
}

std::vector<RecoveryStore::Orphan> RecoveryStore::FindOrphans(const fs::path& dir) {
    std::map<std::string, bool> stems; // stem -> has a copy
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range, so the result is
    // an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (const auto copy = StemOf(name, kCopySuffix)) {
            stems[*copy] = true;
        } else if (const auto lock = StemOf(name, kLockSuffix)) {
            stems.try_emplace(*lock, false);
        }
    }
    std::vector<Orphan> orphans;
    for (const auto& [stem, hasCopy] : stems) {
        Orphan orphan;
        orphan.copy = dir / (stem + std::string(kCopySuffix));
        orphan.lock = dir / (stem + std::string(kLockSuffix));
        // Declared inside the loop, so the lock is given back after each round: orphans are listed
        // here, not reserved.
        Descriptor held;
        if (TryLock(orphan.lock, held) == LockState::Held) {
            continue;
        }
        if (!hasCopy) {
            ::unlink(orphan.lock.c_str()); // an editor that ended without a copy
            continue;
        }
        // On failure the time is file_time_type::min(), which sorts such a copy to the front.
        orphan.savedAt = fs::last_write_time(orphan.copy, error);
        try {
            orphan.sourceFileName = SourceOf(MelodyFile::Read(orphan.copy));
        } catch (const FileReadError& e) {
            orphan.error = e.what();
        }
        orphans.push_back(std::move(orphan));
    }
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const Orphan& a, const Orphan& b) { return a.savedAt < b.savedAt; });
    return orphans;
}

RecoveryStore::Recovered RecoveryStore::Claim(const Orphan& orphan) {
    Descriptor held;
    // A missing lock file passes as well: a store's destructor removes it and can leave the copy
    // behind. The rename below then decides between claimers.
    if (TryLock(orphan.lock, held) == LockState::Held) {
        throw FileReadError("cannot recover '" + orphan.copy.string() +
                            "': another running editor holds it");
    }
    // Reading comes before the rename: if it throws, nothing has moved and this instance's own
    // copy is not yet replaced.
    Recovered recovered{MelodyFile::Read(orphan.copy), ""};
    recovered.sourceFileName = SourceOf(recovered.contents);
    // Only one of several claimers can move the copy.
    if (std::rename(orphan.copy.c_str(), copy_.c_str()) != 0) {
        throw FileReadError("cannot recover '" + orphan.copy.string() + "': " + Reason(errno));
    }
    ::unlink(orphan.lock.c_str());
    return recovered;
}

void RecoveryStore::Discard(const Orphan& orphan) {
    Descriptor held;
    if (TryLock(orphan.lock, held) == LockState::Held) {
        throw FileWriteError("cannot discard '" + orphan.copy.string() +
                             "': a running editor holds it");
    }
    // A copy already gone counts as discarded. The lock file goes last, so a failure here leaves
    // the pair intact.
    if (::unlink(orphan.copy.c_str()) != 0 && errno != ENOENT) {
        throw FileWriteError("cannot discard '" + orphan.copy.string() + "': " + Reason(errno));
    }
    ::unlink(orphan.lock.c_str());
}

std::string RecoveryStore::PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative and the shift would index
        // before the table. A blank, 0x20, gives the digits 2 and 0: "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string RecoveryStore::PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%': "%2F" passes with 0 + 2 < 3 and gives 2 *
        // 16 + 15 = 47, a '/'. A broken or cut-off one, as in "%zz" or "100%", is kept as it
        // stands.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

} // namespace korrin
