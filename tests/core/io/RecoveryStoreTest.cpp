/*
 * Runs recovery stores on real folders and checks who owns a saved copy at each moment. A store
 * writes its melody to its own copy, and a lock file beside it shows whether the owner still
 * lives. FindOrphans lists copies whose owner is gone; Claim moves one into the calling store,
 * Discard deletes one, and both refuse a copy with a living owner. Inner scopes play a normal
 * exit, and a forked child that gets SIGKILL plays a crash.
 */
#include "io/RecoveryStore.h"

#include "io/AtomicFile.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korrin {
namespace {

namespace fs = std::filesystem;

// dir_ sits two levels below root_ and does not exist after SetUp, so a store has to make both
// levels itself; a test that puts files there by hand creates it first.
class RecoveryStoreTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("korrin-recovery-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "state" / "korrinmusic";
    }
    void TearDown() override {
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }

    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    static std::string ReadRaw(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
    fs::path dir_;
};

// A child process that keeps a store with a saved copy until it is killed.
class Owner {
public:
    // The child sends its copy's path through the ready pipe once Save has returned, so the
    // constructor ends only when the copy exists or the child has failed. In the child, store
    // stays in scope during the blocking read, which keeps its lock held. Leaving through _exit
    // keeps the child from running the remaining tests.
    Owner(const fs::path& dir, const Melody& melody, const std::string& source) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(hold_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold_[1]);
            int status = 1;
            try {
                RecoveryStore store(dir);
                store.Save(melody, source);
                const std::string copy = store.copyPath().string();
                [[maybe_unused]] const auto n = ::write(ready[1], copy.data(), copy.size());
                ::close(ready[1]);
                char byte;
                // The parent never writes here, so the read blocks; if the parent dies, its end of
                // the pipe closes, the read returns 0 and the child ends instead of lingering.
                [[maybe_unused]] const auto ended = ::read(hold_[0], &byte, 1); // until killed
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        ::close(ready[1]);
        ::close(hold_[0]);
        char buffer[4096];
        // The parent has closed its own write end by now, so a child that failed before writing
        // shows up as count 0 and an empty path, not as a hang.
        const ssize_t count = ::read(ready[0], buffer, sizeof buffer);
        ::close(ready[0]);
        copy_ = std::string(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    ~Owner() {
        // After Kill, or when fork failed, pid_ is -1, and kill with -1 would signal every process
        // this user may signal.
        if (pid_ > 0) {
            Kill();
        }
        ::close(hold_[1]);
    }
    void Kill() {
        ::kill(pid_, SIGKILL);
        // Waiting until the child is reaped means the kernel has closed its files, so its lock is
        // free when Kill returns and FindOrphans can be asked at once.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    const fs::path& copy() const { return copy_; }

private:
    pid_t pid_ = -1;
    int hold_[2] = {-1, -1};
    fs::path copy_;
};

TEST_F(RecoveryStoreTest, MakesItsFolderPrivate) {
    const RecoveryStore fresh(dir_);
    EXPECT_EQ(fs::status(dir_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir_.parent_path()).permissions(), fs::perms::owner_all);
    // A folder that already exists with wider rights is narrowed again by the next store, 0755
    // back to 0700.
    fs::permissions(dir_, fs::perms(0755));
    const RecoveryStore again(dir_);
    EXPECT_EQ(fs::status(dir_).permissions(), fs::perms::owner_all);

    std::ofstream(root_ / "file") << "x";
    EXPECT_THROW(RecoveryStore(root_ / "file"), FileWriteError);
    EXPECT_THROW(RecoveryStore(root_ / "file" / "below"), FileWriteError);
}

TEST_F(RecoveryStoreTest, DefaultDirectoryFollowsTheEnvironment) {
    struct Case {
        const char* state; // nullptr: unset
        const char* home;
        fs::path expected;
    };
    // An empty or relative XDG_STATE_HOME counts as unset, so the path falls back to .local/state
    // under HOME.
    const Case cases[] = {
        {"/x/state", "/home/k", "/x/state/korrinmusic"},
        {nullptr, "/home/k", "/home/k/.local/state/korrinmusic"},
        {"", "/home/k", "/home/k/.local/state/korrinmusic"},
        {"relative/state", "/home/k", "/home/k/.local/state/korrinmusic"},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    // The environment belongs to the whole process, so both variables are put back after the loop;
    // EXPECT inside it lets a mismatch still get there.
    const std::optional<std::string> state = saved("XDG_STATE_HOME");
    const std::optional<std::string> home = saved("HOME");
    for (const Case& c : cases) {
        restore("XDG_STATE_HOME", c.state ? std::optional<std::string>(c.state) : std::nullopt);
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(RecoveryStore::DefaultDirectory(), c.expected) << (c.state ? c.state : "unset");
    }
    restore("XDG_STATE_HOME", state);
    restore("HOME", home);
}

TEST_F(RecoveryStoreTest, SourceNamesOfAnyBytesSurviveTheHeader) {
    // Encoding works byte by byte: 曲 is E6 9B B2 in UTF-8 and becomes %E6%9B%B2. The percent sign
    // itself must be encoded, or decoding would be ambiguous.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/k/tune.kmus", "/home/k/tune.kmus"},
        {"/home/k/my tune\nnew line.kmus", "/home/k/my%20tune%0Anew%20line.kmus"},
        {"100%=\r\t.txt", "100%25%3D%0D%09.txt"},
        {"/曲/メロディー.kmus", "/%E6%9B%B2/%E3%83%A1%E3%83%AD%E3%83%87%E3%82%A3%E3%83%BC.kmus"},
        {"\xFF\x01", "%FF%01"},
    };
    for (const auto& [name, encoded] : cases) {
        EXPECT_EQ(RecoveryStore::PercentEncode(name), encoded);
        EXPECT_EQ(RecoveryStore::PercentDecode(encoded), name);
    }
    // What no encoder writes is taken as it stands.
    for (const char* odd : {"%", "%4", "%zz", "a%g1", "%%41"}) {
        // In "%%41" the first percent sign has no two hex digits after it and stands, then %41
        // decodes to A, giving "%A".
        const std::string expected = std::string(odd) == "%%41" ? "%A" : odd;
        EXPECT_EQ(RecoveryStore::PercentDecode(odd), expected) << odd;
    }
}

// Each instance writes its own file; no instance counts another live one's copy as an orphan.
TEST_F(RecoveryStoreTest, LiveInstancesKeepTheirOwnCopies) {
    RecoveryStore first(dir_);
    RecoveryStore second(dir_);
    EXPECT_NE(first.copyPath(), second.copyPath());
    first.Save({"first", 90, 41}, "a.kmus");
    second.Save({"second", 100, 1}, "");
    first.Save({"first again", 91, 42}, "a.kmus");
    // Both owners live in this same process, so the liveness check has to work between stores of
    // one process too.
    EXPECT_TRUE(RecoveryStore::FindOrphans(dir_).empty());
    EXPECT_EQ(MelodyFile::Read(first.copyPath()).melody.music, "first again");
    EXPECT_EQ(MelodyFile::Read(second.copyPath()).melody.music, "second");
    first.Remove();
    EXPECT_FALSE(fs::exists(first.copyPath()));
    EXPECT_TRUE(fs::exists(second.copyPath()));
}

// A copy left by an instance that ended without removing it is found once the instance is gone,
// with everything it held; an instance that removed its copy leaves nothing behind.
TEST_F(RecoveryStoreTest, CopiesOfEndedInstancesAreOrphans) {
    fs::path leftCopy;
    {
        RecoveryStore tidy(dir_);
        tidy.Save({"saved", 1, 1}, "x");
        tidy.Remove();
        RecoveryStore left(dir_);
        left.Save({"ドレミ\r\n", 200, 128}, "/home/k/my tune.kmus");
        leftCopy = left.copyPath();
    }
    // The one file is left's copy: destroying a store removes its lock but keeps an unremoved
    // copy. The store next is built after the count, so nothing of its own can enter it.
    EXPECT_EQ(FilesInDir(), 1u) << "lock files outlived their stores";
    RecoveryStore next(dir_);
    const std::vector<RecoveryStore::Orphan> orphans = RecoveryStore::FindOrphans(dir_);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].copy, leftCopy);
    EXPECT_EQ(orphans[0].sourceFileName, "/home/k/my tune.kmus");
    EXPECT_EQ(orphans[0].error, "");

    const RecoveryStore::Recovered recovered = next.Claim(orphans[0]);
    EXPECT_EQ(recovered.contents.melody.music, "ドレミ\r\n");
    EXPECT_EQ(recovered.contents.melody.tempo, 200);
    EXPECT_EQ(recovered.contents.melody.instrument, 128);
    EXPECT_EQ(recovered.sourceFileName, "/home/k/my tune.kmus");
    // Now the claimer's own copy: safe while it runs, and no orphan to anyone else.
    EXPECT_FALSE(fs::exists(leftCopy));
    EXPECT_EQ(MelodyFile::Read(next.copyPath()).melody.music, "ドレミ\r\n");
    EXPECT_TRUE(RecoveryStore::FindOrphans(dir_).empty());
    RecoveryStore late(dir_);
    // The orphan record is stale once claimed: its copy is gone, so a second claimer gets an error
    // and not a second melody.
    EXPECT_THROW(late.Claim(orphans[0]), FileReadError);
}

// The owner holds its lock until the kernel takes it away with the process.
TEST_F(RecoveryStoreTest, ACopyBecomesAnOrphanOnlyWhenItsOwnerIsKilled) {
    fs::create_directories(dir_);
    Owner owner(dir_, {"O4 CDE", 77, 5}, "tune.kmus");
    ASSERT_FALSE(owner.copy().empty()) << "the child made no store";
    ASSERT_TRUE(fs::exists(owner.copy()));
    EXPECT_TRUE(RecoveryStore::FindOrphans(dir_).empty());

    RecoveryStore mine(dir_);
    // FindOrphans does not list a living owner's copy, so the record is put together by hand;
    // recovery-1-00.kmus, for example, pairs with recovery-1-00.lock.
    RecoveryStore::Orphan live;
    live.copy = owner.copy();
    live.lock = fs::path(owner.copy()).replace_extension(".lock");
    // Claim and Discard must test the lock themselves, since a record can be outdated by the time
    // it is used; a refusal leaves the copy readable.
    EXPECT_THROW(mine.Claim(live), FileReadError);
    EXPECT_THROW(RecoveryStore::Discard(live), FileWriteError);
    EXPECT_EQ(MelodyFile::Read(owner.copy()).melody.music, "O4 CDE");

    owner.Kill();
    const std::vector<RecoveryStore::Orphan> orphans = RecoveryStore::FindOrphans(dir_);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].copy, owner.copy());
    EXPECT_EQ(orphans[0].lock, live.lock);
    EXPECT_EQ(mine.Claim(orphans[0]).contents.melody.music, "O4 CDE");
    // SIGKILL ran no destructor, so the lock file was still on disk, though unlocked; Claim clears
    // it away.
    EXPECT_FALSE(fs::exists(live.lock));
}

TEST_F(RecoveryStoreTest, DiscardAndLeftoverLockFiles) {
    {
        RecoveryStore left(dir_);
        left.Save({"C", 1, 1}, "");
    }
    // A killed editor that never saved leaves only its lock file.
    fs::create_directories(dir_);
    std::ofstream(dir_ / "recovery-1-00.lock") << "";
    // Files that are no store's.
    std::ofstream(dir_ / "notes.kmus") << "C";
    std::ofstream(dir_ / "recovery-2-00.kmus.tmp-2-0") << "C";

    std::vector<RecoveryStore::Orphan> orphans = RecoveryStore::FindOrphans(dir_);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "recovery-1-00.lock"));
    RecoveryStore::Discard(orphans[0]);
    EXPECT_TRUE(RecoveryStore::FindOrphans(dir_).empty());
    // Four files stood here: the copy, the stray lock and the two foreign ones. The search removed
    // the lock and Discard the copy.
    EXPECT_EQ(FilesInDir(), 2u);
}

// A copy another version cannot read is listed with the reason, stays when claimed and can
// be discarded.
TEST_F(RecoveryStoreTest, UnreadableCopiesAreListedNotLost) {
    fs::create_directories(dir_);
    const fs::path copy = dir_ / "recovery-7-00.kmus";
    std::ofstream(copy) << "#korrinmusic 2 tempo=1\nC";
    const std::vector<RecoveryStore::Orphan> orphans = RecoveryStore::FindOrphans(dir_);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_NE(orphans[0].error.find("version 2"), std::string::npos) << orphans[0].error;
    RecoveryStore store(dir_);
    EXPECT_THROW(store.Claim(orphans[0]), FileReadError);
    EXPECT_EQ(ReadRaw(copy), "#korrinmusic 2 tempo=1\nC");
    RecoveryStore::Discard(orphans[0]);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(RecoveryStoreTest, OrphansComeOldestFirst) {
    fs::create_directories(dir_);
    const auto now = fs::file_time_type::clock::now();
    const char* names[] = {"recovery-1-aa.kmus", "recovery-2-bb.kmus", "recovery-3-cc.kmus"};
    // The ages are out of step with the names: 50, 20 and 5 minutes give the order 2, 3, 1, which
    // sorting by name could not.
    const int ageMinutes[] = {5, 50, 20};
    for (int i = 0; i < 3; ++i) {
        MelodyFile::Write(dir_ / names[i], {names[i], 1, 1});
        fs::last_write_time(dir_ / names[i], now - std::chrono::minutes(ageMinutes[i]));
    }
    const std::vector<RecoveryStore::Orphan> orphans = RecoveryStore::FindOrphans(dir_);
    ASSERT_EQ(orphans.size(), 3u);
    EXPECT_EQ(orphans[0].copy.filename(), names[1]);
    EXPECT_EQ(orphans[1].copy.filename(), names[2]);
    EXPECT_EQ(orphans[2].copy.filename(), names[0]);
}

} // namespace
} // namespace korrin
