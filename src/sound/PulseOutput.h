#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace korrin {

// Plays a synthesizer's audio on a PulseAudio (or PipeWire's PulseAudio) server, with two
// things FluidSynth's own PulseAudio driver does not offer:
// - the audio buffered ahead of the listener (the depth) is set apart from the block the
//   synthesizer renders at a time, and may change while the stream plays: a key press wants
//   a shallow buffer, a melody a deep one that rides out a busy machine;
// - it says how much of the stream the server has played, so that a gap the server had to
//   fill with silence (an underrun) can be told from mere buffering.
// Its audio thread pulls blocks from `render` and runs at a real-time priority where allowed.
class PulseOutput {
public:
    // Fills `frames` interleaved stereo frames and returns the depth wanted from now on, in
    // milliseconds. Called on the audio thread only.
    using Render = std::function<double(float* interleaved, int frames)>;

    struct Options {
        double sampleRate = 44100.0;
        int blockFrames = 128;
        double depthMs = 11.6;
        std::string clientName = "KorrinMusic";
    };

    // Connects and starts the stream. Throws SoundError, naming the cause, when there is no
    // server or the stream cannot be opened.
    PulseOutput(const Options& options, Render render);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // The depth asked of the server last.
    double depthMs() const { return depthMs_.load(std::memory_order_relaxed); }
    // How much of the stream the server has played, in milliseconds of audio (silence it
    // played for want of data not counted). Grows with real time while the stream flows.
    double playedMs() const;
    // What the server says the stream's latency is now, in milliseconds; negative if unknown.
    double latencyMs() const;
    // How often the server ran out of audio from this stream.
    int underruns() const { return underruns_.load(std::memory_order_relaxed); }

private:
    struct Pulse;

    void Connect();
    void Run();
    bool WaitForRoom(std::size_t bytes);
    void AskDepth(double depthMs);

    const Options options_;
    Render render_;
    std::unique_ptr<Pulse> pulse_;
    std::atomic<double> depthMs_;
    std::atomic<int> underruns_{0};
    bool running_ = true; // guarded by the main loop's lock
    std::thread thread_;
};

} // namespace korrin
