#pragma once

#include "io/MelodyFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korrin {

// The recovery copy of one running editor: its unsaved melody, written to its own file in a
// private folder so that a crash loses little. Each instance names its files by its process id
// and a random number and holds an exclusive flock on its lock file for as long as it lives;
// the kernel drops that lock when the process ends in any way, so a copy whose lock can be
// taken belongs to an editor that is gone (an orphan), and one whose lock is held is never
// touched by another instance.
//
//     recovery-PID-RANDOM.kmus   the copy: a melody file with the key source=FILE-NAME
//     recovery-PID-RANDOM.lock   empty; locked while the owner runs
class RecoveryStore {
public:
    // A copy left behind by an editor that is no longer running.
    struct Orphan {
        std::filesystem::path copy;
        std::filesystem::path lock;
        std::filesystem::file_time_type savedAt;
        // The file the melody came from ("" for a new melody), for a list to show.
        std::string sourceFileName;
        // Empty when the copy's header could be read; otherwise why not (the copy can still
        // be discarded).
        std::string error;
    };

    // What Claim hands over: the copy's contents (warnings and invalid UTF-8 as MelodyFile
    // reports them) and the file the melody came from.
    struct Recovered {
        MelodyFile::Contents contents;
        std::string sourceFileName;
    };

    // $XDG_STATE_HOME/korrinmusic when that is an absolute path, else
    // ~/.local/state/korrinmusic.
    static std::filesystem::path DefaultDirectory();

    // Creates `dir` (and missing parents) with mode 0700 and takes this instance's lock.
    // Throws FileWriteError.
    explicit RecoveryStore(std::filesystem::path dir);
    // Gives up the lock. A copy not removed stays behind as an orphan for the next start.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Replaces this instance's copy, atomically. Throws FileWriteError.
    void Save(const Melody& melody, const std::string& sourceFileName);
    // Removes this instance's copy (the melody was saved or discarded); the lock stays.
    void Remove() noexcept;
    const std::filesystem::path& copyPath() const { return copy_; }

    // The copies in `dir` whose owner is no longer running, oldest first. Lock files left by
    // editors that ended without a copy are removed on the way.
    static std::vector<Orphan> FindOrphans(const std::filesystem::path& dir);
    // Takes an orphan over: its copy becomes this instance's copy (replacing the one this
    // instance had), so it is safe until this instance removes it, and the orphan is gone.
    // Only one of several instances claiming the same orphan gets it. Throws FileReadError
    // when the copy cannot be read (the orphan then stays as it was) or was taken by another
    // instance meanwhile.
    Recovered Claim(const Orphan& orphan);
    // Deletes an orphan's copy and lock file. Throws FileWriteError when its owner turns out
    // to be running or the files cannot be removed.
    static void Discard(const Orphan& orphan);

    // "%XX" for every byte except letters, digits and "-._~/", so that blanks, line ends and
    // any other bytes of a file name fit in a header value; Decode undoes it.
    static std::string PercentEncode(std::string_view text);
    static std::string PercentDecode(std::string_view text);

private:
    std::filesystem::path dir_;
    std::filesystem::path copy_;
    std::filesystem::path lock_;
    int lockFd_ = -1;
};

} // namespace korrin
