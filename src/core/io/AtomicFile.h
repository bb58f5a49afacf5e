#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korrin {

// Failure to write a file; the message names the file and the reason.
class FileWriteError : public std::runtime_error {
public:
    // Refusals leave an existing target exactly as it was.
    enum class Kind {
        Failed,         // the system refused (folder missing, disk full, ...)
        NotRegularFile, // the target is a device, FIFO, socket or folder
        ReadOnly,       // the target is a file nobody may write
    };
    explicit FileWriteError(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Writes a whole file so that readers see either the old file or the complete new one: the
// bytes go to a temporary file beside the target, are flushed to disk, then renamed over it.
// A symlink is followed (the file it leads to is replaced, the link stays); a target that is
// not a regular file, or that may not be written, is refused; a replaced file keeps its mode
// and, where the process may set it, its owner. On failure or when abandoned no temporary
// file is left behind and the target is untouched.
class AtomicFile {
public:
    // Checks the target and creates the temporary file. Throws FileWriteError.
    explicit AtomicFile(const std::filesystem::path& target);
    // Discards the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The temporary file, open for writing at its start, for writers that produce the file
    // themselves (a WAV renderer). Valid until Commit or Discard.
    int descriptor() const { return fd_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Appends to the temporary file. Throws FileWriteError.
    void Append(std::string_view bytes);
    // Flushes the temporary file to disk and renames it over the target, checking the target
    // again first (it may have changed during a long write). Throws FileWriteError, having
    // discarded the temporary file.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard() noexcept;

    // The whole file in one go.
    static void Write(const std::filesystem::path& target, std::string_view bytes);

private:
    struct Existing {
        bool exists = false;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
    };
    // Throws FileWriteError when `path` (symlinks resolved) may not be replaced.
    Existing Check() const;
    [[noreturn]] void Fail(int error);

    std::filesystem::path target_;   // as the caller named it, for messages
    std::filesystem::path resolved_; // the file really replaced, symlinks followed
    std::filesystem::path temporary_;
    Existing existing_;
    int fd_ = -1;
};

} // namespace korrin
