/*
 * Checks that AtomicFile either replaces a target completely or leaves it as it was. An AtomicFile
 * collects bytes through Append in a temporary file and touches the target only on Commit; the
 * static Write does the whole job in one call. Refusals arrive as FileWriteError, whose text names
 * the target and the reason. The fixture gives each test a folder that starts out empty, so
 * counting its entries shows whether a temporary file was left behind. Targets range from plain
 * files to FIFOs, sockets, devices, folders and symlinks.
 */
#include "io/AtomicFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace korrin {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("korrin-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left entries here, and one stray entry would
        // upset every count made by FilesInDir.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Counts direct entries of any type, so folders, links and FIFOs count as one each and nothing
    // inside a subfolder is seen. The empty braces make the end iterator.
    std::size_t FilesInDir() {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesAndReplacesWholeFiles) {
    const fs::path target = dir_ / "tune.mid";
    // The explicit length keeps the NUL and what follows it: 5 + 1 + 5 = 11 bytes. Built from the
    // bare literal, the string would end after "first".
    AtomicFile::Write(target, std::string("first\0bytes", 11));
    EXPECT_EQ(Read(target), std::string("first\0bytes", 11));
    AtomicFile::Write(target, "second");
    EXPECT_EQ(Read(target), "second");
    // The target alone; a leftover temporary file would make it two.
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(AtomicFileTest, FailureNamesTheFileAndLeavesNothing) {
    struct Case {
        fs::path target;
        std::string reason;
    };
    fs::create_directories(dir_ / "a-folder");
    const Case cases[] = {
        {dir_ / "missing" / "tune.mid", "No such file or directory"},
        {dir_ / "a-folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        try {
            AtomicFile::Write(c.target, "bytes");
            // Reached only when Write returns without throwing. ADD_FAILURE does not end the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(FilesInDir(), 1u); // only a-folder: no temporary files left over
}

TEST_F(AtomicFileTest, AbandonedOrDiscardedWriteLeavesTargetUntouched) {
    const fs::path target = dir_ / "tune.wav";
    AtomicFile::Write(target, "old");
    {
        // The inner scope ends without Commit or Discard, so the destructor has to remove the
        // temporary file.
        AtomicFile file(target);
        file.Append("half-written");
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
    }
    // This object is still alive when the folder is counted below, so here the clean-up must come
    // from Discard itself and not from the destructor.
    AtomicFile discarded(target);
    discarded.Append("half-written");
    discarded.Discard();
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(FilesInDir(), 1u);
}

// What may not be replaced is refused, named, and left exactly as it was.
TEST_F(AtomicFileTest, RefusesTargetsThatAreNotWritableRegularFiles) {
    struct Case {
        const char* name;
        // Puts the unsuitable target in place. An ASSERT inside one of these lambdas returns from
        // the lambda only, not from the test.
        std::function<void(const fs::path&)> make;
        FileWriteError::Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         FileWriteError::Kind::NotRegularFile, "it is a FIFO, not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); },
         FileWriteError::Kind::NotRegularFile, "Is a directory"},
        {"socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The zeroed struct and the size less one keep the path NUL-terminated.
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             // Binding is what creates the socket's entry in the folder; the entry stays after the
             // descriptor is closed.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         FileWriteError::Kind::NotRegularFile, "it is a socket, not a regular file"},
        {"read-only",
         [](const fs::path& p) {
             std::ofstream(p) << "keep";
             // Takes the write bit from everyone. The case is not skipped for root, so the refusal
             // is expected there too, although mode bits alone would not stop root from writing.
             fs::permissions(p, fs::perms(0444));
         },
         FileWriteError::Kind::ReadOnly, "the file is read-only"},
        {"read-only behind a symlink",
         [](const fs::path& p) {
             const fs::path real = p.parent_path() / "real-of-link";
             std::ofstream(real) << "keep";
             fs::permissions(real, fs::perms(0444));
             // The relative link text is resolved against the folder holding the link, where
             // real-of-link was just made.
             fs::create_symlink("real-of-link", p);
         },
         FileWriteError::Kind::ReadOnly, "the file is read-only"},
    };
    for (const Case& c : cases) {
        const fs::path target = dir_ / c.name;
        c.make(target);
        // symlink_status looks at the link itself, so for the symlink case the later comparison
        // shows that the link was not swapped for a regular file.
        const fs::file_status before = fs::symlink_status(target);
        // Counted after make, because the cases share one folder and pile up: 1, 2, 3 and 4
        // entries for the first four, then 6, since the symlink case adds both a link and its
        // file.
        const std::size_t files = FilesInDir();
        try {
            AtomicFile::Write(target, "bytes");
            ADD_FAILURE() << "no refusal for " << c.name;
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(fs::symlink_status(target).type(), before.type()) << c.name;
        EXPECT_EQ(fs::symlink_status(target).permissions(), before.permissions()) << c.name;
        EXPECT_EQ(FilesInDir(), files) << c.name << ": a temporary file was left";
    }
    EXPECT_EQ(Read(dir_ / "read-only"), "keep");
}

TEST_F(AtomicFileTest, RefusesADeviceNode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const fs::path target = dir_ / "null";
    ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
    try {
        AtomicFile::Write(target, "bytes");
        ADD_FAILURE() << "no refusal";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.kind(), FileWriteError::Kind::NotRegularFile);
        EXPECT_NE(std::string(e.what()).find("a character device"), std::string::npos);
    }
    // Had the node been replaced by a file of the same name, the count below would still be 1, so
    // its type is checked as well.
    EXPECT_TRUE(fs::is_character_file(target));
    EXPECT_EQ(FilesInDir(), 1u);
}

// A target that stops being a regular file while the new one is written is still refused.
TEST_F(AtomicFileTest, CommitChecksTheTargetAgain) {
    const fs::path target = dir_ / "tune.mid";
    // Nothing exists at the target yet, so the constructor has no reason to refuse; the FIFO
    // appears only after the bytes are appended.
    AtomicFile file(target);
    file.Append("bytes");
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    EXPECT_THROW(file.Commit(), FileWriteError);
    EXPECT_TRUE(fs::is_fifo(target));
    // The one entry is the FIFO. As file is still in scope, the failed Commit must have removed
    // the temporary file without help from the destructor.
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(AtomicFileTest, SymlinksAreFollowedAndStay) {
    fs::create_directory(dir_ / "real");
    std::ofstream(dir_ / "real" / "tune.mid") << "old";
    fs::create_symlink("real/tune.mid", dir_ / "link.mid");
    fs::create_symlink(dir_ / "link.mid", dir_ / "chain.mid"); // absolute, to another link
    fs::create_symlink("real/new.mid", dir_ / "dangling.mid");
    // Two hops are followed here: chain.mid leads to link.mid, which leads to real/tune.mid.
    AtomicFile::Write(dir_ / "chain.mid", "new");
    // The link's target does not exist, so writing through it must create real/new.mid and not
    // replace the link.
    AtomicFile::Write(dir_ / "dangling.mid", "created");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.mid"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain.mid"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.mid"));
    EXPECT_EQ(Read(dir_ / "real" / "tune.mid"), "new");
    EXPECT_EQ(Read(dir_ / "real" / "new.mid"), "created");
    // Only tune.mid and new.mid may be in the folder the links lead to; a temporary file left
    // beside the real target would show up here and not in dir_.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "real"), {})),
              2u);

    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    // The two links point at each other, so following them never reaches a file and has to end in
    // an error.
    EXPECT_THROW(AtomicFile::Write(dir_ / "loop-a", "x"), FileWriteError);
    EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a"));
}

TEST_F(AtomicFileTest, ReplacedFileKeepsModeAndOwner) {
    const fs::path target = dir_ / "tune.mid";
    std::ofstream(target) << "old";
    // A mode unlikely to arise by default, so finding it again on the new file shows it was
    // carried over from the old one.
    fs::permissions(target, fs::perms(0640));
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOtherUser = 4321;
    constexpr gid_t kOtherGroup = 4322;
    // Giving a file to another user needs root, so without it only the mode and the content are
    // checked.
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    }
    AtomicFile::Write(target, "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, kOtherUser);
        EXPECT_EQ(status.st_gid, kOtherGroup);
    }
    EXPECT_EQ(Read(target), "new");
}

} // namespace
} // namespace korrin
