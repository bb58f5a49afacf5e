/*
 * Stamps its first call with the wall clock, which another process can compare with its own launch
 * time.
 */
#include "app/StartupProbe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korrin {

void StartupProbe::MarkFirstPaint() {
    static bool marked = false;
    const char* mode = std::getenv("KORRIN_STARTUP_PROBE");
    if (marked || mode == nullptr) {
        return;
    }
    marked = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "first-paint %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    // std::_Exit need not flush stdio, so a line still buffered for a pipe could be lost.
    std::fflush(stdout);
    if (std::strcmp(mode, "exit") == 0) {
        std::_Exit(0);
    }
}

} // namespace korrin
