/*
 * Plays a music string through the sound engine in real time, or renders it to a WAV file faster
 * or slower than it sounds. Both commands share the melody options and check them before reading
 * the input, so a wrong value is reported at once. Playing hands the notes to a MusicBox that
 * drives the engine, while the main thread waits for the end or for Ctrl-C. Rendering passes the
 * parsed note arrays to an OfflineRenderer, which writes to a file descriptor. Ctrl-C is noted by
 * InterruptHandler and gInterrupted when playing and by InterruptCatcher when rendering, and both
 * turn it into an orderly exit.
 */
#include "SoundCommands.h"

#include "CliSupport.h"
#include "io/AtomicFile.h"
#include "music/MelodyLength.h"
#include "music/MusicBox.h"
#include "sound/OfflineRenderer.h"
#include "sound/SoundEngine.h"
#include "sound/SoundError.h"
#include "sound/TracingOutput.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korrin::cli {
namespace {

// Let the last note's release be heard before the synthesizer goes.
constexpr auto kReleaseTail = std::chrono::milliseconds(300);
// Milliseconds added to the melody's length, both in the length check and in the render call. The
// two must use the same value, or the check would judge another length than the one rendered.
constexpr double kRenderTailMs = 1000.0;
constexpr double kMinSampleRate = 8000.0;
// The error text in RunRender and the option's help spell both limits out, so they have to change
// together.
constexpr double kMaxSampleRate = 96000.0;
// FluidSynth's own limits for audio.period-size.
constexpr int kMinPeriodSize = 64;
constexpr int kMaxPeriodSize = 8192;

// Tempo and speed stay text, where empty means not given and a melody file's own tempo can apply.
// The instrument's default of 1 cannot show that, so InstrumentOf asks the parser whether the
// option was used.
struct MelodyOptions {
    std::string text;
    std::string file;
    std::string tempo;
    std::string speed;
    int instrument = 1;
    std::string soundFont;
    bool trace = false;
    bool verbose = false;
};

struct PlayOptions : MelodyOptions {
    std::string driver;
    std::string driverFile;
    // 0 means that no size was asked for and skips the range check.
    int periodSize = 0;
};

struct RenderOptions : MelodyOptions {
    std::string output;
    std::string sampleRate = "44100";
};

// The parser keeps references to these fields and fills them later, so the options object must
// outlive the parse. Both callers hold it in a shared_ptr that their callback shares.
void AddMelodyOptions(CLI::App* cmd, MelodyOptions& options) {
    AddMusicInputOptions(*cmd, options.text, options.file, "to play", true);
    auto* tempo = cmd->add_option("--tempo", options.tempo,
                                  "TEMPO value 1-255, as in the editor (default: the melody "
                                  "file's, else 130)");
    auto* speed = cmd->add_option("--speed", options.speed, "Playback speed 0.01-100 instead");
    // Both set the same playback speed, so the parser refuses a command line that has the two.
    tempo->excludes(speed);
    cmd->add_option("--instrument", options.instrument,
                    "General MIDI instrument 1-128 (default: the melody file's, else 1, Acoustic "
                    "Grand Piano)");
    cmd->add_option("--soundfont", options.soundFont,
                    "SoundFont file (.sf2/.sf3) to use (default: $KORRINMUSIC_SOUNDFONT, else the "
                    "first General MIDI SoundFont installed)");
    cmd->add_flag("--trace", options.trace,
                  "Print each note event: ms since the start (3 decimals), note, velocity");
    cmd->add_flag("--verbose", options.verbose, "Say which SoundFont and audio driver are used");
}

MelodyInput ReadInput(const MelodyOptions& options, CLI::App* cmd) {
    return ReadMelodyInput(options.text, cmd->count("TEXT") > 0, options.file,
                           cmd->count("--file") > 0);
}

int InstrumentOf(const MelodyOptions& options, CLI::App* cmd, const MelodyInput& input) {
    return MelodyInstrument(options.instrument, cmd->count("--instrument") > 0, input);
}

// One line per PlayNote call of the step.
void PrintStep(const PlaybackStep& step) {
    for (std::uint8_t i = 0; i < step.callCount; ++i) {
        std::printf("%.3f %d %d\n", step.offsetMs, step.calls[i].note, step.calls[i].velocity);
    }
    // Without the flush, lines sent to a pipe would wait in the buffer and arrive long after their
    // notes.
    std::fflush(stdout);
}

// Shared by the signal handler and the code that polls it. It is atomic because a handler can run
// between any two instructions of the main program.
std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
    gInterrupted.store(true);
}

// While one lives, Ctrl-C sets gInterrupted instead of ending the process.
class InterruptHandler {
public:
    // signal returns the handler that was there before, and the destructor puts it back. Copying
    // is ruled out, since a copy's destructor would restore the old handler too early.
    InterruptHandler() : previous_(std::signal(SIGINT, OnInterrupt)) {}
    ~InterruptHandler() { std::signal(SIGINT, previous_); }
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

private:
    void (*previous_)(int);
};

// Waits for DonePlaying, or for Ctrl-C.
class PlaybackWaiter {
public:
    // The flag changes under the mutex, so it cannot slip in between the waiter's test and its
    // sleep and go unnoticed for a round.
    void done() {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    // True at the natural end, false when interrupted. Checks for Ctrl-C every 20 ms: the
    // signal handler itself may not touch a mutex.
    bool wait() {
        std::unique_lock lock(mutex_);
        // The flag is tested before Ctrl-C, so a melody that has ended counts as finished even if
        // both happen together. A done() that came before wait() makes it return at once.
        while (!done_) {
            if (gInterrupted.load()) {
                return false;
            }
            // The mutex is released during the sleep, which lets done() in. Waking early does no
            // harm, as the loop tests everything again.
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// This MusicBox gets no output, since it serves only as a parser whose three arrays the renderer
// needs.
NoteArrays ParsedNotes(const std::string& music) {
    MusicBox box;
    box.ParseLine(music);
    return NoteArrays{box.Pitch(), box.Velocity(), box.Duration()};
}

// The driver asked for by --driver, else by KORRINMUSIC_AUDIO_DRIVER; empty for the default.
std::string ChosenDriver(const PlayOptions& options) {
    // RunPlay uses the answer only to find out whether the file driver was chosen; the engine is
    // handed the option itself.
    if (!options.driver.empty()) {
        return options.driver;
    }
    const char* chosen = std::getenv("KORRINMUSIC_AUDIO_DRIVER");
    return chosen != nullptr ? chosen : "";
}

void RunPlay(const PlayOptions& options, CLI::App* cmd) {
    // The result is dropped on purpose. The call is here to refuse a bad tempo or speed before
    // standard input is read; the speed in use comes from MelodySpeed below, which also knows the
    // melody file.
    PlaybackSpeedArgument(options.tempo, options.speed);
    CheckInstrumentArgument(options.instrument);
    if (options.periodSize != 0 &&
        (options.periodSize < kMinPeriodSize || options.periodSize > kMaxPeriodSize)) {
        throw CommandError(kExitUsage, "--period-size must be from 64 to 8192 frames");
    }
    // Covers the environment variable as well as the option, since either can choose the file
    // driver.
    if (options.driverFile.empty() && ChosenDriver(options) == "file") {
        throw CommandError(kExitUsage, "the file audio driver needs --driver-file");
    }
    const MelodyInput input = ReadInput(options, cmd);
    const float speed = MelodySpeed(options.tempo, options.speed, input);
    const int instrument = InstrumentOf(options, cmd, input);

    // Caught from before the synthesizer starts: loading a large SoundFont takes a while, and a
    // Ctrl-C meanwhile must stop the command, not be lost.
    gInterrupted.store(false);
    // Installed after the flag is reset. The other way round, a Ctrl-C between the two steps would
    // be wiped out.
    const InterruptHandler interruptHandler;

    SoundOptions soundOptions;
    soundOptions.soundFont = options.soundFont;
    // A --driver-file alone is enough to choose the file driver, but a --driver that is given is
    // passed on as it stands.
    soundOptions.audioDriver =
        options.driver.empty() && !options.driverFile.empty() ? "file" : options.driver;
    soundOptions.driverFile = options.driverFile;
    soundOptions.periodSize = options.periodSize;
    SoundEngine engine(soundOptions);
    engine.start();
    // A start that fails shows up in the status, whose detail becomes the message the user sees.
    const SoundStatus status = engine.status();
    if (!status.ok()) {
        throw CommandError(kExitFailure, status.detail);
    }
    if (options.verbose) {
        std::fprintf(stderr, "SoundFont: %s\nAudio driver: %s\n", status.soundFont.c_str(),
                     status.audioDriver.c_str());
    }
    TracingOutput traced(engine, PrintStep);
    // Declared outside the block below, so that it outlives the box, whose handler holds a
    // reference to it.
    PlaybackWaiter waiter;
    {
        // The cast gives both branches the common type NoteOutput*. With --trace, the notes go
        // through the tracing wrapper, which was given the engine and PrintStep.
        MusicBox box(options.trace ? static_cast<NoteOutput*>(&traced) : &engine);
        box.ParseLine(input.music);
        box.SetInstrument(instrument);
        box.SetSpeed(speed);
        // Set before Play, because a very short or empty melody could otherwise end before anyone
        // listens, and the wait would go on until Ctrl-C.
        box.setDonePlayingHandler([&waiter] { waiter.done(); });
        // Catches a Ctrl-C from the time the SoundFont was loading, before the first note sounds.
        if (gInterrupted.load()) {
            throw CommandError(kExitInterrupted, "interrupted");
        }
        box.Play();
        const bool finished = waiter.wait();
        // Called after an interruption too, so playback is stopped before the exception leaves the
        // block.
        box.Stop();
        if (!finished) {
            throw CommandError(kExitInterrupted, "interrupted");
        }
    }
    // The box is gone but the engine lives until this function returns, so the last notes can fade
    // out. An interrupted run has thrown by now and skips the pause.
    std::this_thread::sleep_for(kReleaseTail);
}

// A file that vanishes when closed, in $TMPDIR (else /tmp): whatever ends the process, no
// file is left behind.
class ScratchFile {
public:
    ScratchFile() {
        const char* folder = std::getenv("TMPDIR");
        const std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
        // With O_TMPFILE the file has no name from the start. An empty TMPDIR counts as unset, as
        // it would make open look for a folder with no name.
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) { // a file system without O_TMPFILE
            std::string name = dir + "/korrinmusic-XXXXXX";
            // mkstemp replaces the X characters inside the string itself, so afterwards name holds
            // the real path. It is unlinked at once, and the data stays reachable through the
            // descriptor until that is closed.
            fd_ = ::mkstemp(name.data());
            if (fd_ >= 0) {
                ::unlink(name.c_str());
            }
        }
        if (fd_ < 0) {
            throw CommandError(kExitFailure, "cannot create a temporary file in " + dir + ": " +
                                                 std::strerror(errno));
        }
    }
    // Runs only for an object whose constructor succeeded, so the descriptor is valid. Copies are
    // ruled out because two objects would close the same one.
    ~ScratchFile() { ::close(fd_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    int descriptor() const { return fd_; }

    // Everything written so far, to standard output.
    void CopyToStdout() const {
        // The descriptor's position is wherever the writing left it, so reading has to be set back
        // to the start.
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            throw CommandError(kExitFailure, "cannot read back the rendered audio");
        }
        std::vector<char> buffer(1 << 16);
        for (;;) {
            // Tested once per piece of 64 KiB, so a Ctrl-C ends a long copy without waiting for
            // all of it.
            InterruptCatcher::ThrowIfInterrupted();
            const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
            // A signal can break off a read without any fault in the file. Going round again leads
            // to the interrupt test above and then repeats the read.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                throw CommandError(kExitFailure, "cannot read back the rendered audio");
            }
            if (count == 0) {
                return;
            }
            WriteStdout(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
    }

private:
    int fd_ = -1;
};

void RunRender(const RenderOptions& options, CLI::App* cmd) {
    PlaybackSpeedArgument(options.tempo, options.speed);
    CheckInstrumentArgument(options.instrument);
    const double sampleRate = ParseNumberArgument("--sample-rate", options.sampleRate);
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        throw CommandError(kExitUsage, "--sample-rate must be from 8000 to 96000");
    }
    const bool toStdout = options.output == "-";
    // Trace lines mixed into the WAV bytes would ruin the audio, so the pair is refused before any
    // input is read.
    if (toStdout && options.trace) {
        throw CommandError(kExitUsage, "--trace and -o - would both write to standard output");
    }
    const MelodyInput input = ReadInput(options, cmd);
    const float speed = MelodySpeed(options.tempo, options.speed, input);
    const int instrument = InstrumentOf(options, cmd, input);
    const NoteArrays notes = ParsedNotes(input.music);
    // Only now: a signal while standard input is read still ends the process at once.
    const InterruptCatcher catcher;
    // The tail counts as well: a melody of 60000 ms is checked as 61000. This comes before the
    // synthesizer and the output file exist, so a melody that is refused leaves nothing behind.
    CheckHeardLength(MelodyLength::Of(notes, speed) + kRenderTailMs);
    InterruptCatcher::ThrowIfInterrupted();
    // Shared by both targets, which differ only in the descriptor and the name. The last argument
    // is asked during the render and answers false once Ctrl-C was caught.
    const auto render = [&](OfflineRenderer& renderer, int descriptor, const std::string& name) {
        const bool complete = renderer.RenderToWav(
            notes, speed, kRenderTailMs, descriptor, name,
            options.trace ? PrintStep : std::function<void(const PlaybackStep&)>(),
            [](double, double) { return !InterruptCatcher::Interrupted(); });
        // After an interruption the exception leaves from here, so neither the copy to standard
        // output nor Commit is reached with a partial file.
        if (!complete) {
            InterruptCatcher::ThrowIfInterrupted();
        }
    };
    try {
        // Created before the output file, so a SoundFont that cannot be used ends the command
        // before AtomicFile is touched.
        OfflineRenderer renderer(options.soundFont, sampleRate);
        if (options.verbose) {
            std::fprintf(stderr, "SoundFont: %s\n", renderer.soundFont().c_str());
        }
        renderer.SetInstrument(instrument);
        if (toStdout) {
            // A WAV header holds the length, which libsndfile writes last by seeking back;
            // standard output may be a pipe, so the file is made aside and then copied.
            const ScratchFile scratch;
            render(renderer, scratch.descriptor(), "standard output");
            scratch.CopyToStdout();
        } else {
            AtomicFile file(options.output);
            render(renderer, file.descriptor(), options.output);
            // Reached only when render has returned without throwing, so an error or Ctrl-C on the
            // way leaves the file uncommitted.
            file.Commit();
        }
    } catch (const SoundError& error) {
        throw CommandError(kExitFailure, error.what());
    } catch (const FileWriteError& error) {
        throw CommandError(kExitFailure, error.what());
    }
}

void RegisterPlay(CLI::App& app) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* cmd = app.add_subcommand(
        "play", "Play a music string in real time (as the editor's Play) until it ends");
    AddMelodyOptions(cmd, *options);
    cmd->add_option("--driver", options->driver,
                    "FluidSynth audio driver: pulseaudio, alsa, jack, sdl2, file, ... (default: "
                    "$KORRINMUSIC_AUDIO_DRIVER, else pulseaudio, then alsa)");
    cmd->add_option(
        "--driver-file", options->driverFile,
        "WAV file for the 'file' driver (required with --driver file), written in real time");
    cmd->add_option("--period-size", options->periodSize, "Audio driver period, 64-8192 frames");
    // The raw cmd pointer stays valid because app owns the subcommand and is still alive when it
    // runs callbacks.
    cmd->callback([cmd, options] { RunPlay(*options, cmd); });
}

void RegisterRender(CLI::App& app) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* cmd =
        app.add_subcommand("render", "Render a music string offline to a 16-bit stereo WAV file");
    AddMelodyOptions(cmd, *options);
    cmd->add_option("-o,--output", options->output, "WAV file to write ('-' for standard output)")
        ->required();
    cmd->add_option("--sample-rate", options->sampleRate,
                    "Sample rate, 8000-96000 Hz (default 44100)");
    // The options are shared with the callback for the same reason as in play: this function has
    // long returned when the render starts.
    cmd->callback([cmd, options] { RunRender(*options, cmd); });
}

} // namespace

void RegisterSoundCommands(CLI::App& app) {
    RegisterPlay(app);
    RegisterRender(app);
}

} // namespace korrin::cli
