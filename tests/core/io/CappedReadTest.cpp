/*
 * Checks ReadCapped, which reads a stream into a string or byte vector but refuses to let it grow
 * past a limit. The same boundary sizes run against a regular file, whose size can be known
 * beforehand, and a pipe, where the excess shows only while reading. Further tests cover bytes
 * already held, a file read from its middle, a failing stream and the wording of the message.
 */
#include "io/CappedRead.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korrin {
namespace {

// Small enough that the largest pipe case, 3 * 1000 bytes, can be written in full before anyone
// reads.
constexpr std::size_t kLimit = 1000;

// unique_ptr calls this only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Gives 3, 10, 17 and so on, wrapping at 256. As 7 and 256 share no factor, the values
        // repeat only after 256 bytes, so most lost or shifted bytes show in a comparison.
        bytes[i] = static_cast<char>(i * 7 + 3);
    }
    return bytes;
}

// A regular (temporary) file holding `bytes`, positioned at its start.
FileHandle RegularFile(const std::string& bytes) {
    FileHandle file(std::tmpfile());
    // EXPECT is used because ASSERT can only appear in a function returning void.
    EXPECT_TRUE(file);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    // Besides moving to the start, a reposition is required between writing and reading on the
    // same stream.
    std::rewind(file.get());
    return file;
}

// The read end of a pipe that yields `bytes` and then ends (small sizes fit the pipe's buffer).
FileHandle Pipe(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The reader sees the end of the data only once the write end is closed; left open, a read
    // would wait for more.
    close(ends[1]);
    // The stream takes over the descriptor, so FileCloser closes the read end too.
    return FileHandle(fdopen(ends[0], "rb"));
}

struct BoundaryCase {
    const char* source;
    // Either RegularFile or Pipe; called once per container, since the first read uses up the
    // stream.
    FileHandle (*open)(const std::string&);
    std::size_t size;
    CappedReadOutcome outcome;
};

class CappedReadBoundary : public testing::TestWithParam<BoundaryCase> {};

TEST_P(CappedReadBoundary, AcceptsUpToTheLimitAndRefusesOneByteMore) {
    const BoundaryCase& c = GetParam();
    const std::string bytes = Pattern(c.size);
    {
        std::string text;
        const FileHandle file = c.open(bytes);
        EXPECT_EQ(ReadCapped(file.get(), text, kLimit), c.outcome) << c.source << " " << c.size;
        if (c.outcome == CappedReadOutcome::Read) {
            EXPECT_EQ(text, bytes);
        }
        // Holds for refused input too: the string must not exceed the limit even when the outcome
        // is TooLarge.
        EXPECT_LE(text.size(), kLimit);
    }
    {
        std::vector<std::uint8_t> vector;
        const FileHandle file = c.open(bytes);
        EXPECT_EQ(ReadCapped(file.get(), vector, kLimit), c.outcome) << c.source << " " << c.size;
        if (c.outcome == CappedReadOutcome::Read) {
            EXPECT_EQ(std::string(vector.begin(), vector.end()), bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RegularFilesAndPipes, CappedReadBoundary,
    testing::Values(BoundaryCase{"file", RegularFile, 0, CappedReadOutcome::Read},
                    BoundaryCase{"file", RegularFile, kLimit - 1, CappedReadOutcome::Read},
                    BoundaryCase{"file", RegularFile, kLimit, CappedReadOutcome::Read},
                    BoundaryCase{"file", RegularFile, kLimit + 1, CappedReadOutcome::TooLarge},
                    BoundaryCase{"pipe", Pipe, 0, CappedReadOutcome::Read},
                    BoundaryCase{"pipe", Pipe, kLimit - 1, CappedReadOutcome::Read},
                    BoundaryCase{"pipe", Pipe, kLimit, CappedReadOutcome::Read},
                    BoundaryCase{"pipe", Pipe, kLimit + 1, CappedReadOutcome::TooLarge},
                    BoundaryCase{"pipe", Pipe, 3 * kLimit, CappedReadOutcome::TooLarge}));

TEST(CappedRead, RefusesALargeRegularFileWithoutReadingIt) {
    const FileHandle file = RegularFile(Pattern(kLimit + 1));
    std::string text;
    EXPECT_EQ(ReadCapped(file.get(), text, kLimit), CappedReadOutcome::TooLarge);
    // The position has not moved, so the refusal came from the file's size alone.
    EXPECT_EQ(std::ftell(file.get()), 0);
    EXPECT_TRUE(text.empty());
}

TEST(CappedRead, CountsWhatIsAlreadyHeldAndWhatIsLeftOfAFile) {
    const std::string bytes = Pattern(kLimit + 100);
    {
        const FileHandle file = RegularFile(bytes);
        // Of 1100 bytes 1000 remain, so what counts is the size less the position, not the whole
        // file.
        std::fseek(file.get(), 100, SEEK_SET); // exactly the limit left
        std::string text;
        EXPECT_EQ(ReadCapped(file.get(), text, kLimit), CappedReadOutcome::Read);
        EXPECT_EQ(text, bytes.substr(100));
    }
    {
        const FileHandle file = Pipe(Pattern(kLimit - 10));
        // The 11 bytes held plus 990 from the pipe make 1001, one over the limit, although the
        // pipe alone would fit.
        std::string text(11, 'x');
        EXPECT_EQ(ReadCapped(file.get(), text, kLimit), CappedReadOutcome::TooLarge);
    }
}

TEST(CappedRead, ReportsAReadError) {
    // A stream opened for writing only cannot be read.
    FileHandle file(std::fopen("/dev/null", "wb"));
    ASSERT_TRUE(file);
    std::string text;
    // An error must not pass for the end of the data, or this would look like an empty file, whose
    // outcome is Read.
    EXPECT_EQ(ReadCapped(file.get(), text, kLimit), CappedReadOutcome::Failed);
}

TEST(CappedRead, MessageNamesTheLimit) {
    EXPECT_EQ(TooLargeMessage("song.mid"), "song.mid is larger than the 256 MiB limit");
    // A limit of 1000 is given in bytes, while the default one is given in MiB.
    EXPECT_EQ(TooLargeMessage("standard input", 1000),
              "standard input is larger than the 1000 bytes limit");
    EXPECT_EQ(kInputLimitBytes, std::size_t{256} * 1024 * 1024);
}

} // namespace
} // namespace korrin
