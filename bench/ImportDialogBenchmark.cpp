// Time from choosing a MIDI file in the import dialog until it is loaded, listed, converted and
// painted, on the real dialog (offscreen). Also times the reruns of the conversion that a change
// of track, channel or mapping causes.
// Usage: QT_QPA_PLATFORM=offscreen bench_import_dialog FILE.mid [runs]
#include "importdialog/ZanMidiWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs `step`, then paints the dialog and drains the event queue, as the user would see it.
double Timed(korrin::ZanMidiWindow& dialog, const std::function<void()>& step) {
    const auto start = Clock::now();
    step();
    dialog.repaint();
    QCoreApplication::processEvents();
    return Milliseconds(Clock::now() - start);
}

void Report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-40s median %8.1f ms   max %8.1f ms   (n=%zu)\n", what,
                samples[samples.size() / 2], samples.back(), samples.size());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import_dialog FILE.mid [runs]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> loads;
    std::vector<double> channelChanges;
    std::vector<double> mappingChanges;
    std::size_t musicChars = 0;
    int tracks = 0;
    for (int run = 0; run < runs; ++run) {
        korrin::ZanMidiWindow dialog;
        dialog.mNoteLen = 1;
        dialog.show();
        QCoreApplication::processEvents();
        loads.push_back(Timed(dialog, [&] { dialog.LoadMidiData(file); }));
        musicChars = static_cast<std::size_t>(dialog.KestoMusicEF->toPlainText().size());
        tracks = dialog.TrackPM->count();
        channelChanges.push_back(Timed(dialog, [&] { dialog.ChannelPM->setCurrentIndex(1); }));
        Timed(dialog, [&] { dialog.ChannelPM->setCurrentIndex(0); });
        mappingChanges.push_back(Timed(dialog, [&] { dialog.NoteLenPM->setCurrentIndex(1); }));
    }
    std::printf("%s: %lld bytes, %d tracks, music string of the default track %zu chars\n",
                qPrintable(QFileInfo(file).fileName()), QFileInfo(file).size(), tracks, musicChars);
    Report("load, list, convert, paint", loads);
    Report("channel change (CH=1)", channelChanges);
    Report("mapping change (8 = 16分音符)", mappingChanges);
    return 0;
}
