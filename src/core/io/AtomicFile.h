#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korrin {

// Failure to write a file; the message names the file and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a whole file so that readers see either the old file or the complete new one: the
// bytes go to a temporary file beside the target, are flushed to disk, then renamed over it.
// On failure no temporary file is left behind and the target is untouched.
class AtomicFile {
public:
    static void Write(const std::filesystem::path& target, std::string_view bytes);

    // A fresh temporary path in the target's folder, for writers that produce the file
    // themselves (a WAV renderer); pair it with Commit or Discard.
    static std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
    static void Commit(const std::filesystem::path& temporary, const std::filesystem::path& target);
    static void Discard(const std::filesystem::path& temporary) noexcept;
};

} // namespace korrin
