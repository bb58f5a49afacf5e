#include "io/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t FilesInDir() {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesAndReplacesWholeFiles) {
    const fs::path target = dir_ / "tune.mid";
    AtomicFile::Write(target, std::string("first\0bytes", 11));
    EXPECT_EQ(Read(target), std::string("first\0bytes", 11));
    AtomicFile::Write(target, "second");
    EXPECT_EQ(Read(target), "second");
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
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(FilesInDir(), 1u); // only a-folder: no temporary files left over
}

TEST_F(AtomicFileTest, DiscardedTemporaryLeavesTargetUntouched) {
    const fs::path target = dir_ / "tune.wav";
    AtomicFile::Write(target, "old");
    const fs::path temporary = AtomicFile::TemporaryPathFor(target);
    std::ofstream(temporary) << "half-written";
    AtomicFile::Discard(temporary);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(FilesInDir(), 1u);
}

} // namespace
} // namespace korrin
