// Peak memory of streaming a melody from a long music string: the text, the parser's prepared
// copy of it and a bounded buffer, within 10 bytes per input byte, however many notes. Each
// case runs in a child process that reports how far its own peak resident size rose, so that
// whatever the test binary held when it forked does not count.
#include "smf/SmfWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORRIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORRIN_SANITIZED 1
#endif
#endif

namespace korrin {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kInputBytes = 8 * kMiB;
// Pages of the allocator's bookkeeping and of code first run in the child, and the kernel's
// per-CPU batching of resident-page counts, which can misstate a peak by several hundred KiB.
constexpr std::size_t kFixedOverhead = 2 * kMiB;

std::size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// Builds the text and writes its file (to nowhere) in a child; how far its peak rose.
std::size_t ChildPeakGrowth(const std::function<std::string()>& makeText) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const std::size_t before = PeakResidentBytes();
        {
            const std::string text = makeText();
            const SmfWriter::Measured measured = SmfWriter::MeasureMelody(text, 100.0, 1, "t");
            std::uint64_t written = 0;
            SmfWriter::StreamMelody(text, 100.0, 1, "t", measured,
                                    [&](std::string_view piece) { written += piece.size(); });
            if (written != measured.bytes) {
                _exit(2);
            }
        }
        const std::size_t growth = PeakResidentBytes() - before;
        const bool sent = write(pipeEnds[1], &growth, sizeof growth) == sizeof growth;
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::size_t growth = 0;
    const bool received = ::read(pipeEnds[0], &growth, sizeof growth) == sizeof growth;
    close(pipeEnds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return growth;
}

std::string Repeated(std::string_view prefix, std::string_view unit) {
    std::string text(prefix);
    text.reserve(kInputBytes);
    while (text.size() + unit.size() <= kInputBytes) {
        text += unit;
    }
    return text;
}

struct BoundCase {
    const char* what;
    std::function<std::string()> make;
};

class SmfWriterMemoryBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SmfWriterMemoryBoundTest, PeakStaysWithin10BytesPerInputByte) {
#ifdef KORRIN_SANITIZED
    GTEST_SKIP() << "sanitizer shadow memory makes resident sizes meaningless";
#else
    const std::size_t baseline = ChildPeakGrowth([] { return std::string("O4C"); });
    const std::size_t peak = ChildPeakGrowth(GetParam().make);
    EXPECT_LE(peak - std::min(peak, baseline), 10 * kInputBytes + kFixedOverhead)
        << GetParam().what;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    LongStrings, SmfWriterMemoryBoundTest,
    ::testing::Values(BoundCase{"notes of no length", [] { return Repeated("[[[[[[[[[[[[", "C"); }},
                      BoundCase{"scales", [] { return Repeated("", "4CDEFGAB"); }},
                      BoundCase{"rests", [] { return Repeated("9", ","); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace korrin
