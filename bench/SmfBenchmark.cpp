// In-process throughput of the SMF reader and of the track conversion, on the files that
// bench/make_smf_bench_files.py writes. KORRIN_SMF_BENCH_DIR names their directory.
#include "smf/KestoMusicConverter.h"
#include "smf/ReadWholeFile.h"
#include "smf/ZanMidiClass.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Gives null both when the variable is unset and when the reader reports an error, so callers must
// test the pointer before using it.
std::shared_ptr<const std::vector<std::uint8_t>> BenchFile(const char* name) {
    const char* dir = std::getenv("KORRIN_SMF_BENCH_DIR");
    if (dir == nullptr) {
        return nullptr;
    }
    auto file = korrin::ReadWholeFile(std::filesystem::path(dir) / name);
    if (!file.error.empty()) {
        return nullptr;
    }
    // Moving the bytes avoids a second copy of the file, and one const buffer can then serve every
    // iteration.
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(file.bytes));
}

// Sums over all tracks, so a file's event rate does not depend on how its events are split between
// them.
std::size_t EventCount(const korrin::ZanMidiClass& midi) {
    std::size_t events = 0;
    for (const auto& track : midi.mTrack) {
        events += track.mEvent.size();
    }
    return events;
}

void BM_ReadSmf(benchmark::State& state, const char* name) {
    const auto bytes = BenchFile(name);
    if (!bytes) {
        state.SkipWithError("set KORRIN_SMF_BENCH_DIR to the output of make_smf_bench_files.py");
        // SkipWithError does not leave the function, and going on would dereference the null
        // pointer.
        return;
    }
    std::size_t events = 0;
    for (auto _ : state) {
        // Building the object is the work being timed, and its destruction at the end of each pass
        // is timed too.
        const korrin::ZanMidiClass midi(bytes);
        events = EventCount(midi);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
    // The same bytes are read each time, so the last count stands for every pass: 10 passes over
    // 1000 events give 10000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events));
}
BENCHMARK_CAPTURE(BM_ReadSmf, multi16, "multi16.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSmf, single, "single.mid")->Unit(benchmark::kMillisecond);

// Conversion alone (the file is read once, outside the loop); items are the track's events.
void BM_ConvertTrack(benchmark::State& state, const char* name, std::size_t track) {
    const auto bytes = BenchFile(name);
    if (!bytes) {
        state.SkipWithError("set KORRIN_SMF_BENCH_DIR to the output of make_smf_bench_files.py");
        return;
    }
    const korrin::ZanMidiClass midi(bytes);
    std::size_t musicBytes = 0;
    for (auto _ : state) {
        const auto result = korrin::KestoMusicConverter::Convert(midi, track, 0, 1.0);
        musicBytes = result.music.size();
        benchmark::DoNotOptimize(musicBytes);
    }
    // Only the converted track's events count here; at() throws if the file has no such track.
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * midi.mTrack.at(track).mEvent.size()));
    // A plain counter: the size of one result, neither summed over the passes nor turned into a
    // rate.
    state.counters["music_bytes"] = static_cast<double>(musicBytes);
}
BENCHMARK_CAPTURE(BM_ConvertTrack, single, "single.mid", 0)->Unit(benchmark::kMillisecond);
// The last argument indexes mTrack from zero, so 1 picks the second track.
BENCHMARK_CAPTURE(BM_ConvertTrack, multi16_track1, "multi16.mid", 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
