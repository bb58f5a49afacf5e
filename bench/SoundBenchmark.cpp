// Measurements of the sound path that a unit test must not time:
//   bench_sound accuracy   200 notes of 50 ms played in real time through FluidSynth's file
//                          driver with 4096-frame periods; onsets found in the recording.
//   bench_sound cpu        CPU time of the playback thread over 10 s of whole notes at TEMPO 1.
//   bench_sound stop       how long Stop takes during a note.
//   bench_sound flood      how long Stop takes during a 5 MB string of 0 ms notes, and the
//                          process's memory over Play/Stop cycles of it.
//   bench_sound midi MELODY OUT.mid   the melody as a MIDI file, for comparing renderers.
#include "music/MusicBox.h"
#include "smf/SmfWriter.h"
#include "sound/OfflineRenderer.h"
#include "sound/SoundEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace korrin;
using namespace std::chrono_literals;

const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kRate = 44100.0;
// A woodblock: a short, sharp attack that the detection cannot mistake.
constexpr int kInstrument = 116;
constexpr int kNotes = 200;
constexpr int kNoteMs = 50;

std::vector<float> ReadMono(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = frames[i * 2] + frames[i * 2 + 1];
    }
    return mono;
}

// First differences: they stress the attack of a note over the ringing of the ones before.
std::vector<float> Differences(const std::vector<float>& signal) {
    std::vector<float> result(signal.size());
    for (std::size_t i = 1; i < signal.size(); ++i) {
        result[i] = signal[i] - signal[i - 1];
    }
    return result;
}

// The first 10 ms of one note, rendered offline, from its first sample that is not silent.
std::vector<float> NoteTemplate() {
    OfflineRenderer renderer(kSoundFont, kRate);
    renderer.SetInstrument(kInstrument);
    MusicBox box;
    box.AddNote(60, 100, kNoteMs);
    std::vector<float> stereo =
        renderer.RenderToMemory({box.Pitch(), box.Velocity(), box.Duration()}, 1.0f, 100.0);
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = stereo[2 * i] + stereo[2 * i + 1];
    }
    const auto first =
        std::find_if(mono.begin(), mono.end(), [](float x) { return std::abs(x) > 1e-4f; });
    return Differences({first, first + 441});
}

double Correlation(const std::vector<float>& signal, std::size_t at,
                   const std::vector<float>& pattern) {
    double dot = 0.0;
    double energy = 1e-12;
    for (std::size_t i = 0; i < pattern.size() && at + i < signal.size(); ++i) {
        dot += signal[at + i] * pattern[i];
        energy += signal[at + i] * signal[at + i];
    }
    return dot / std::sqrt(energy);
}

// Best match of the pattern within [from, to).
std::size_t BestMatch(const std::vector<float>& signal, std::size_t from, std::size_t to,
                      const std::vector<float>& pattern) {
    std::size_t best = from;
    double bestScore = -1e300;
    for (std::size_t at = from; at < to && at < signal.size(); ++at) {
        const double score = Correlation(signal, at, pattern);
        if (score > bestScore) {
            bestScore = score;
            best = at;
        }
    }
    return best;
}

MusicBox& AddBenchNotes(MusicBox& box) {
    box.SetInstrument(kInstrument);
    for (int i = 0; i < kNotes; ++i) {
        box.AddNote(60, 100, kNoteMs);
    }
    return box;
}

// A sound engine playing through the file driver into `wav` in real time, as a sound card
// pulls; null, with the reason on stderr, when it cannot start. periodSize 0: the default.
std::unique_ptr<SoundEngine> StartRecordingEngine(const std::string& wav, int periodSize = 0) {
    SoundOptions options;
    options.soundFont = kSoundFont;
    options.audioDriver = "file";
    options.driverFile = wav;
    options.periodSize = periodSize;
    auto engine = std::make_unique<SoundEngine>(options);
    engine->start();
    if (!engine->status().ok()) {
        std::fprintf(stderr, "%s\n", engine->status().detail.c_str());
        return nullptr;
    }
    return engine;
}

// The notes played in real time through the file driver with 4096-frame periods (a busy
// PulseAudio), as recorded by the driver.
std::vector<float> RecordRealTime() {
    const std::string wav = (std::filesystem::temp_directory_path() / "korrin-accuracy.wav");
    {
        const auto engine = StartRecordingEngine(wav, 4096);
        if (!engine) {
            return {};
        }
        MusicBox box(engine.get());
        AddBenchNotes(box);
        std::promise<void> done;
        box.setDonePlayingHandler([&done] { done.set_value(); });
        box.Play();
        done.get_future().wait();
    }
    std::vector<float> recording = ReadMono(wav);
    std::filesystem::remove(wav);
    return recording;
}

// The same notes rendered offline, where every onset is known to fall on the block the
// sequencer chose: a check of the onset detection itself.
std::vector<float> RenderOffline() {
    OfflineRenderer renderer(kSoundFont, kRate);
    renderer.SetInstrument(kInstrument);
    MusicBox box;
    AddBenchNotes(box);
    const std::vector<float> stereo =
        renderer.RenderToMemory({box.Pitch(), box.Velocity(), box.Duration()}, 1.0f, 100.0);
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = stereo[2 * i] + stereo[2 * i + 1];
    }
    return mono;
}

// Onsets by matching the attack of one note, first near the first sound, then near where
// each next note should be.
std::vector<std::size_t> FindOnsets(const std::vector<float>& mono) {
    const std::vector<float> pattern = NoteTemplate();
    const std::vector<float> attacks = Differences(mono);
    const auto noteFrames = static_cast<std::size_t>(kNoteMs * kRate / 1000.0);
    const auto firstSound = static_cast<std::size_t>(
        std::find_if(mono.begin(), mono.end(), [](float x) { return std::abs(x) > 1e-4f; }) -
        mono.begin());
    std::vector<std::size_t> onsets = {
        BestMatch(attacks, firstSound > 64 ? firstSound - 64 : 0, firstSound + 64, pattern)};
    for (int i = 1; i < kNotes; ++i) {
        const std::size_t predicted = onsets.back() + noteFrames;
        onsets.push_back(BestMatch(attacks, predicted - 441, predicted + 441, pattern));
    }
    return onsets;
}

// Returns whether the targets are met: p99 interval error within one block, drift < 2 ms.
bool Report(const char* what, const std::vector<float>& mono) {
    const std::vector<std::size_t> onsets = FindOnsets(mono);
    std::vector<double> errorsMs;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const double intervalMs = static_cast<double>(onsets[i] - onsets[i - 1]) * 1000.0 / kRate;
        errorsMs.push_back(std::abs(intervalMs - kNoteMs));
    }
    std::sort(errorsMs.begin(), errorsMs.end());
    const double p99 =
        errorsMs[static_cast<std::size_t>(0.99 * static_cast<double>(errorsMs.size() - 1))];
    const double spanMs = static_cast<double>(onsets.back() - onsets.front()) * 1000.0 / kRate;
    const double driftMs = spanMs - (kNotes - 1) * kNoteMs;
    std::printf("%s, %d notes of %d ms: interval error p99 %.3f ms, max %.3f ms; drift of the "
                "last onset %.3f ms\n",
                what, kNotes, kNoteMs, p99, errorsMs.back(), driftMs);
    return p99 <= 1.5 && std::abs(driftMs) < 2.0;
}

int Accuracy() {
    const std::vector<float> recording = RecordRealTime();
    if (recording.empty()) {
        return 1;
    }
    const bool offlineOk = Report("offline render (checks the detector)", RenderOffline());
    const bool realTimeOk = Report("real time, file driver, 4096-frame periods", recording);
    return offlineOk && realTimeOk ? 0 : 2;
}

// Time on the CPU of one of this process's threads, from the kernel's scheduler statistics.
double ThreadCpuMs(const std::string& tid) {
    std::ifstream stat("/proc/self/task/" + tid + "/schedstat");
    double nanoseconds = 0.0;
    stat >> nanoseconds;
    return nanoseconds / 1e6;
}

std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

int Cpu() {
    const std::string wav = (std::filesystem::temp_directory_path() / "korrin-cpu.wav");
    const auto engine = StartRecordingEngine(wav);
    if (!engine) {
        return 1;
    }
    MusicBox box(engine.get());
    box.ParseLine("O4 1CDEFGAB");
    box.SetSpeed(static_cast<float>(MusicBox::CalcTEMPO2NoteSpeed(1)));
    const std::set<std::string> before = ThreadIds();
    box.Play();
    std::this_thread::sleep_for(50ms);
    std::string playback;
    for (const std::string& id : ThreadIds()) {
        if (before.count(id) == 0) {
            playback = id;
        }
    }
    const double startMs = ThreadCpuMs(playback);
    std::this_thread::sleep_for(10s);
    const double usedMs = ThreadCpuMs(playback) - startMs;
    box.Stop();
    std::filesystem::remove(wav);
    std::printf("playback thread CPU over 10 s of whole notes at TEMPO 1: %.3f ms (%.4f%% of one "
                "core)\n",
                usedMs, usedMs / 10000.0 * 100.0);
    return usedMs < 100.0 ? 0 : 2;
}

// How long Stop takes during a long note: dropping what is queued, ending the note and
// joining the thread.
int StopLatency() {
    const std::string wav = (std::filesystem::temp_directory_path() / "korrin-stop.wav");
    const auto engine = StartRecordingEngine(wav);
    if (!engine) {
        return 1;
    }
    MusicBox box(engine.get());
    box.ParseLine("O4 1C1D");
    box.SetSpeed(0.1f);
    std::vector<double> micros;
    for (int i = 0; i < 50; ++i) {
        box.Play();
        std::this_thread::sleep_for(20ms);
        const auto start = std::chrono::steady_clock::now();
        box.Stop();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
    }
    std::filesystem::remove(wav);
    std::sort(micros.begin(), micros.end());
    std::printf("Stop during a note (50 times): median %.0f us, max %.0f us\n",
                micros[micros.size() / 2], micros.back());
    return micros[micros.size() / 2] < 1000.0 ? 0 : 2;
}

// Resident and peak resident memory of this process, in MB.
double StatusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return 0.0;
}

void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What a user may paste: twenty '[' make the running length 0 ms, then 5 MB of notes.
std::string FloodMelody() {
    constexpr std::size_t kBytes = 5u << 20;
    std::string music(20, '[');
    while (music.size() < kBytes) {
        music += "cdefgab"[music.size() % 7];
    }
    return music;
}

// Stop after `playMs` of playback, `cycles` times; returns the times in microseconds, sorted.
std::vector<double> StopTimes(MusicBox& box, int cycles, std::chrono::milliseconds playMs,
                              const std::function<void(int)>& afterStop = {}) {
    std::vector<double> micros;
    for (int i = 0; i < cycles; ++i) {
        box.Play();
        std::this_thread::sleep_for(playMs);
        const auto start = std::chrono::steady_clock::now();
        box.Stop();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        if (afterStop) {
            afterStop(i);
        }
    }
    std::sort(micros.begin(), micros.end());
    return micros;
}

int Flood() {
    const std::string wav = (std::filesystem::temp_directory_path() / "korrin-flood.wav");
    const auto engine = StartRecordingEngine(wav);
    if (!engine) {
        return 1;
    }
    MusicBox box(engine.get());
    box.ParseLine(FloodMelody());
    const double beforeMb = StatusMb("VmRSS");
    ResetPeakMemory();
    std::printf("5 MB of 0 ms notes (%zu entries); resident before Play %.1f MB\n",
                box.EntryCount(), beforeMb);
    const std::vector<double> cycles = StopTimes(box, 4, 500ms, [](int i) {
        std::printf("  after Play/Stop cycle %d: resident %.1f MB\n", i + 1, StatusMb("VmRSS"));
    });
    std::printf("  peak resident over the 4 cycles: %.1f MB (%.1f MB above before Play)\n",
                StatusMb("VmHWM"), StatusMb("VmHWM") - beforeMb);
    const std::vector<double> flood = StopTimes(box, 20, 200ms);
    std::printf("Stop during 0 ms notes (20 times): median %.0f us, max %.0f us\n",
                flood[flood.size() / 2], flood.back());
    box.ParseLine("O4 1C1D");
    box.SetSpeed(0.1f);
    const std::vector<double> normal = StopTimes(box, 20, 20ms);
    std::printf("Stop during a long note (20 times): median %.0f us, max %.0f us\n",
                normal[normal.size() / 2], normal.back());
    std::filesystem::remove(wav);
    return flood.back() < 50000.0 && normal.back() < 50000.0 ? 0 : 2;
}

int Midi(const std::string& melody, const std::string& path) {
    MusicBox box;
    box.ParseLine(melody);
    const SmfWriter::Result midi =
        SmfWriter::WriteMelody(box, MusicBox::CalcTEMPO2NoteSpeed(130), 1, "bench");
    std::ofstream(path, std::ios::binary) << midi.bytes;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "accuracy") {
        return Accuracy();
    }
    if (what == "cpu") {
        return Cpu();
    }
    if (what == "stop") {
        return StopLatency();
    }
    if (what == "flood") {
        return Flood();
    }
    if (what == "midi" && argc == 4) {
        return Midi(argv[2], argv[3]);
    }
    std::fprintf(stderr,
                 "usage: bench_sound accuracy | cpu | stop | flood | midi MELODY OUT.mid\n");
    return 2;
}
