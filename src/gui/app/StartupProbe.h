#pragma once

namespace korrin {

// Start-up timing for the benchmark script: with KORRIN_STARTUP_PROBE set, the first paint of
// the welcome window prints "first-paint <ns since the epoch>" and, if the variable reads
// "exit", ends the process right there.
class StartupProbe {
public:
    static void MarkFirstPaint();
};

} // namespace korrin
