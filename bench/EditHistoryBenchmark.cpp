// The music string's document model per keystroke on a long text: one typed character, one
// backspace, and an undo and redo, on texts of 10 KB to 1 MB (UTF-16 code units).
// Usage: bench_edit_history
#include "editor/MelodyDocument.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

korrin::MelodyDocument LongDocument(std::size_t length) {
    korrin::MelodyDocument document;
    std::u16string text;
    while (text.size() < length) {
        text += u"8O4F#G4A8GF#4E8F#E4D2E\n";
    }
    text.resize(length);
    document.Reset(std::move(text), 130, 0);
    return document;
}

// A typed character in the middle, then its backspace: two steps per iteration, so the
// history stays at its step limit and each drop of the oldest step is counted too.
void BM_TypeAndBackspace(benchmark::State& state) {
    korrin::MelodyDocument document = LongDocument(static_cast<std::size_t>(state.range(0)));
    const std::size_t middle = document.text().size() / 2;
    for (auto _ : state) {
        document.Replace(middle, 0, u"C", true);
        document.Replace(middle, 1, u"", false);
    }
    benchmark::DoNotOptimize(document.text().data());
}
BENCHMARK(BM_TypeAndBackspace)->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024);

void BM_UndoRedo(benchmark::State& state) {
    korrin::MelodyDocument document = LongDocument(static_cast<std::size_t>(state.range(0)));
    document.Replace(document.text().size() / 2, 0, u"C");
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.Undo());
        benchmark::DoNotOptimize(document.Redo());
    }
}
BENCHMARK(BM_UndoRedo)->Arg(10 * 1024)->Arg(1024 * 1024);

} // namespace

BENCHMARK_MAIN();
