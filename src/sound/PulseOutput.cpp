/*
 * Streams rendered float audio from two threads: libpulse's main loop runs the callbacks, while
 * the object's own thread waits for room, renders a block and writes it. The constructor starts
 * that thread only once the stream is ready. The state and write callbacks merely signal; whoever
 * waits then rereads the state for itself. The main loop's lock guards the stream and the flag
 * that ends the thread, while the depth and the underrun count are atomics that can be read
 * without it.
 */
#include "sound/PulseOutput.h"

#include "sound/SoundError.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>
#include <vector>

namespace korrin {
namespace {

constexpr int kChannels = 2;
// As FluidSynth's own audio threads (audio.realtime-prio).
constexpr int kAudioThreadPriority = 60;

using LoopPtr = std::unique_ptr<pa_threaded_mainloop, decltype(&pa_threaded_mainloop_free)>;
using ContextPtr = std::unique_ptr<pa_context, decltype(&pa_context_unref)>;
using StreamPtr = std::unique_ptr<pa_stream, decltype(&pa_stream_unref)>;
using PropertiesPtr = std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)>;

// Wakes the threads sleeping in pa_threaded_mainloop_wait(); the 0 lets the caller go on without
// waiting for an acknowledgement.
void Signal(pa_threaded_mainloop* loop) {
    pa_threaded_mainloop_signal(loop, 0);
}

// Gives up our reference without cancelling the request, whose outcome is not awaited.
void Forget(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

void RaiseToRealTime() {
    sched_param realTime{};
    realTime.sched_priority = kAudioThreadPriority;
    // Without the right to it the thread keeps its normal priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
}

} // namespace

struct PulseOutput::Pulse {
    LoopPtr loop{pa_threaded_mainloop_new(), pa_threaded_mainloop_free};
    ContextPtr context{nullptr, pa_context_unref};
    StreamPtr stream{nullptr, pa_stream_unref};
    pa_sample_spec spec{};
    std::size_t blockBytes = 0;
    // True until the queue is first full; after that the stream stays uncorked, even through
    // underruns.
    bool corked = true;

    // The lock every libpulse call outside its own thread must hold.
    class Lock {
    public:
        // Not for use in libpulse's callbacks: they run on the loop's own thread, which holds the
        // lock already.
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // Rounds up to whole frames: 11.6 ms at 44100 Hz is 511.56 frames, so 512, which at 8 bytes a
    // stereo float frame makes 4096 bytes.
    std::uint32_t BytesFor(double ms) const {
        const double frames = std::ceil(ms * spec.rate / 1000.0);
        return static_cast<std::uint32_t>(frames) *
               static_cast<std::uint32_t>(pa_frame_size(&spec));
    }

    // With the default options the depth is 4096 bytes and a block 1024, so tlength is 3072, above
    // the floor of 2048. The inner min() keeps the unsigned subtraction from wrapping round when
    // the depth is less than a block; the floor then applies.
    pa_buffer_attr AttributesFor(double depthMs) const {
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        // With early requests the sink holds one block and the queue the rest of the depth;
        // the queue needs two blocks at least, one being played while the next arrives.
        attributes.tlength = static_cast<std::uint32_t>(std::max<std::size_t>(
            BytesFor(depthMs) - std::min<std::size_t>(BytesFor(depthMs), blockBytes),
            2 * blockBytes));
        // No prebuffering: after an underrun the stream goes on at once, and audio that comes
        // too late for its place is dropped rather than played late. The listener hears a gap,
        // and every note after it where it belongs.
        attributes.prebuf = 0;
        // Requests come in steps of at least a block, the amount Run() writes at a time.
        attributes.minreq = static_cast<std::uint32_t>(blockBytes);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        return attributes;
    }

    std::string Error() const { return pa_strerror(pa_context_errno(context.get())); }

    // With the main loop's lock held: waits until `state()` is `ready`, woken by the state
    // callbacks; throws, naming the server's error, once it can no longer get there.
    template <typename ReadState, typename IsGood>
    void AwaitReady(ReadState state, decltype(state()) ready, IsGood good) {
        for (auto now = state(); now != ready; now = state()) {
            if (!good(now)) {
                throw SoundError("PulseAudio: " + Error());
            }
            // Gives up the lock while asleep, so that libpulse's thread can run, and holds it
            // again on return. A signal meant for something else just costs another turn of the
            // loop.
            pa_threaded_mainloop_wait(loop.get());
        }
    }

    // Also runs when Connect() throws, so any part may be missing. Disconnecting needs the lock,
    // but stopping must be done without it, because it waits for the loop's thread, which needs
    // the lock to finish. Once that thread is gone, the references can be dropped unlocked.
    ~Pulse() {
        if (!loop) {
            return;
        }
        {
            Lock lock(loop.get());
            if (stream) {
                pa_stream_disconnect(stream.get());
            }
            if (context) {
                pa_context_disconnect(context.get());
            }
        }
        pa_threaded_mainloop_stop(loop.get());
        stream.reset();
        context.reset();
    }
};

PulseOutput::PulseOutput(const Options& options, Render render)
    : options_(options), render_(std::move(render)), pulse_(std::make_unique<Pulse>()),
      depthMs_(options.depthMs) {
    if (!pulse_->loop) {
        throw SoundError("PulseAudio: could not create a main loop");
    }
    // Native-endian floats, the form in which render_ fills the block.
    pulse_->spec.format = PA_SAMPLE_FLOAT32NE;
    pulse_->spec.channels = kChannels;
    pulse_->spec.rate = static_cast<std::uint32_t>(options.sampleRate);
    pulse_->blockBytes =
        static_cast<std::size_t>(options.blockFrames) * pa_frame_size(&pulse_->spec);
    // If this throws there is no thread to join yet, and pulse_ tears down whatever was set up so
    // far.
    Connect();
    thread_ = std::thread([this] { Run(); });
}

// The flag is cleared under the lock so that the audio thread either sees it before going to sleep
// or is already asleep and gets the signal; otherwise the wakeup could be lost and join() hang.
// The lock is released before join(), since Run() needs it to end.
PulseOutput::~PulseOutput() {
    if (thread_.joinable()) {
        {
            Pulse::Lock lock(pulse_->loop.get());
            running_ = false;
            Signal(pulse_->loop.get());
        }
        thread_.join();
    }
}

void PulseOutput::Connect() {
    Pulse& p = *pulse_;
    pa_threaded_mainloop* loop = p.loop.get();
    PropertiesPtr properties(pa_proplist_new(), pa_proplist_free);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, options_.clientName.c_str());
    pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "music");
    p.context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop),
                                                 options_.clientName.c_str(), properties.get()));
    if (!p.context) {
        throw SoundError("PulseAudio: could not create a context");
    }
    auto onState = [](pa_context*, void* data) {
        Signal(static_cast<pa_threaded_mainloop*>(data));
    };
    // Set before the loop starts, so no state change can pass without a signal.
    pa_context_set_state_callback(p.context.get(), onState, loop);
    if (pa_threaded_mainloop_start(loop) < 0) {
        throw SoundError("PulseAudio: could not start its main loop");
    }
    // The loop's thread is running from here on, so the lock is held to the end, except while
    // AwaitReady() sleeps.
    Pulse::Lock lock(loop);
    if (pa_context_connect(p.context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        throw SoundError("PulseAudio: " + p.Error());
    }
    p.AwaitReady([&p] { return pa_context_get_state(p.context.get()); }, PA_CONTEXT_READY,
                 [](pa_context_state_t state) { return PA_CONTEXT_IS_GOOD(state) != 0; });

    p.stream.reset(
        pa_stream_new_with_proplist(p.context.get(), "Music", &p.spec, nullptr, properties.get()));
    if (!p.stream) {
        throw SoundError("PulseAudio: " + p.Error());
    }
    auto onStreamState = [](pa_stream*, void* data) {
        Signal(static_cast<pa_threaded_mainloop*>(data));
    };
    auto onWritable = [](pa_stream*, std::size_t, void* data) {
        Signal(static_cast<pa_threaded_mainloop*>(data));
    };
    // Runs on libpulse's thread; relaxed order is enough, as no other data depends on the count.
    auto onUnderflow = [](pa_stream*, void* data) {
        static_cast<PulseOutput*>(data)->underruns_.fetch_add(1, std::memory_order_relaxed);
    };
    pa_stream_set_state_callback(p.stream.get(), onStreamState, loop);
    pa_stream_set_write_callback(p.stream.get(), onWritable, loop);
    pa_stream_set_underflow_callback(p.stream.get(), onUnderflow, this);
    const pa_buffer_attr attributes = p.AttributesFor(options_.depthMs);
    // Corked until the first depth of audio is written, so that the stream does not start
    // with an underrun.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS | PA_STREAM_INTERPOLATE_TIMING |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_START_CORKED);
    // The null device and volume leave the choice of both to the server.
    if (pa_stream_connect_playback(p.stream.get(), nullptr, &attributes, flags, nullptr, nullptr) <
        0) {
        throw SoundError("PulseAudio: " + p.Error());
    }
    p.AwaitReady([&p] { return pa_stream_get_state(p.stream.get()); }, PA_STREAM_READY,
                 [](pa_stream_state_t state) { return PA_STREAM_IS_GOOD(state) != 0; });
}

void PulseOutput::Run() {
    RaiseToRealTime();
    Pulse& p = *pulse_;
    const int frames = options_.blockFrames;
    std::vector<float> block(static_cast<std::size_t>(frames) * kChannels);
    Pulse::Lock lock(p.loop.get());
    while (WaitForRoom(p.blockBytes)) {
        // Rendering takes the time it takes without holding up libpulse's thread.
        pa_threaded_mainloop_unlock(p.loop.get());
        const double wantedMs = render_(block.data(), frames);
        pa_threaded_mainloop_lock(p.loop.get());
        // The destructor may have cleared the flag while the lock was released for rendering.
        if (!running_) {
            break;
        }
        // With no free callback given, libpulse copies the data, so the same block can be filled
        // again next time.
        if (pa_stream_write(p.stream.get(), block.data(), p.blockBytes, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            break;
        }
        // Comparing exactly is fine: AskDepth() stores the very value it was given, so an
        // unchanged wish sends no request.
        if (wantedMs != depthMs()) {
            AskDepth(wantedMs);
        }
    }
}

// Called with the main loop's lock held; false when the stream is to end.
bool PulseOutput::WaitForRoom(std::size_t bytes) {
    Pulse& p = *pulse_;
    while (running_) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(p.stream.get()))) {
            return false;
        }
        const std::size_t room = pa_stream_writable_size(p.stream.get());
        if (room == static_cast<std::size_t>(-1)) {
            return false;
        }
        if (room >= bytes) {
            return true;
        }
        // The queue is full for the first time, so playback can begin. This must come before the
        // wait, because a corked stream plays nothing and would never make room. If the server
        // grants a tlength of 3072, three blocks of 1024 go in and the fourth call gets here.
        if (p.corked) {
            Forget(pa_stream_cork(p.stream.get(), 0, nullptr, nullptr));
            p.corked = false;
        }
        pa_threaded_mainloop_wait(p.loop.get());
    }
    return false;
}

// Needs the lock held. The new depth is recorded at once, before the server has answered.
void PulseOutput::AskDepth(double depthMs) {
    const pa_buffer_attr attributes = pulse_->AttributesFor(depthMs);
    Forget(pa_stream_set_buffer_attr(pulse_->stream.get(), &attributes, nullptr, nullptr));
    depthMs_.store(depthMs, std::memory_order_relaxed);
}

// The timing flags set in Connect() make libpulse refresh its timing regularly and interpolate in
// between, so this needs no round trip. Until the first timing data arrives the call fails, which
// reads as nothing played.
double PulseOutput::playedMs() const {
    Pulse::Lock lock(pulse_->loop.get());
    pa_usec_t played = 0;
    if (pa_stream_get_time(pulse_->stream.get(), &played) < 0) {
        return 0.0;
    }
    return static_cast<double>(played) / 1000.0;
}

double PulseOutput::latencyMs() const {
    Pulse::Lock lock(pulse_->loop.get());
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(pulse_->stream.get(), &latency, &negative) < 0) {
        return -1.0;
    }
    // libpulse gives size and sign apart: 2500 microseconds with the flag set becomes -2.5 ms.
    return negative != 0 ? -static_cast<double>(latency) / 1000.0
                         : static_cast<double>(latency) / 1000.0;
}

} // namespace korrin
