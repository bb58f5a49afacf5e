#pragma once

// Peak-memory measurement for tests that bound how much memory some work takes. The work runs
// in a forked child that reports how far its own peak resident size rose, so that whatever the
// test binary held when it forked does not count.

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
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

namespace korrin::test {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Pages of the allocator's bookkeeping and of code first run in the child, and the kernel's
// per-CPU batching of resident-page counts, which can misstate a peak by several hundred KiB.
constexpr std::size_t kPeakMeasureOverhead = 2 * kMiB;

inline std::size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// How far the child's peak resident size rises while it runs `work`; `work` returns false to
// report a failure of its own, which fails the test.
inline std::size_t ChildPeakGrowth(const std::function<bool()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const std::size_t before = PeakResidentBytes();
        const bool worked = work();
        const std::size_t growth = PeakResidentBytes() - before;
        const bool sent = write(pipeEnds[1], &growth, sizeof growth) == sizeof growth;
        _exit(worked && sent ? 0 : 1);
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

} // namespace korrin::test
