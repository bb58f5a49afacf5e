// Throughput of ParseLine, and of transposing, on realistic music strings (the editor's tune,
// repeated).
#include "music/MusicBox.h"
#include "music/MusicTextReport.h"
#include "music/Transposer.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string RealisticMusic(std::size_t bytes) {
    static const std::string kPhrases[] = {
        "8O4F#G4A8GF#4E8F#E4D2E",
        "1,",
        "8O4ABO5C#C#O4BO5C#DDC#DEC#DO4BO5EE",
        "1,",
        "4O4D8O3GABO4C4DO3GG O4E8CDEF#4GO3GG\r\n",
    };
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += kPhrases[i % std::size(kPhrases)];
    }
    text.resize(bytes);
    return text;
}

void BM_ParseLine(benchmark::State& state) {
    const std::string text = RealisticMusic(static_cast<std::size_t>(state.range(0)));
    korrin::MusicBox box;
    for (auto _ : state) {
        box.ParseLine(text);
        benchmark::DoNotOptimize(box.Pitch().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseLine)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// A semitone up over the whole string: twice the size should take twice the time.
void BM_Transpose(benchmark::State& state) {
    const std::string text = RealisticMusic(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const korrin::Transposer::Result result = korrin::Transposer::Transpose(text, 1);
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Transpose)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The editor's parse: entries with their sources, and the kind of every byte and the
// diagnostics for the field (a skipped byte every 64 makes plenty of them). Linear: 10 MB
// should take ten times 1 MB.
void BM_ParseLineReading(benchmark::State& state) {
    std::string text = RealisticMusic(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < text.size(); i += 64) {
        text[i] = 'x';
    }
    korrin::MusicBox box;
    box.setKeepSources(true);
    for (auto _ : state) {
        korrin::MusicTextReport report(true, text.size());
        box.ParseLine(text, report);
        benchmark::DoNotOptimize(report.Diagnostics().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseLineReading)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
