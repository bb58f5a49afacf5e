// Time from choosing a MIDI file in the import dialog until it is loaded, listed, converted and
// painted, on the real dialog (offscreen); the loading and converting run off the GUI thread,
// whose own CPU time is reported too. Also times the reruns of the conversion that a change
// of track, channel or mapping causes, checking the faithful conversion, and opening the track
// menu.
// Usage: QT_QPA_PLATFORM=offscreen bench_import_dialog FILE.mid [runs]
#include "editor/MusicStringField.h"
#include "importdialog/ZanMidiWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of this thread: on a busy machine the wall clock also counts other programs.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Sample {
    double wallMs;
    double cpuMs;
};

// Runs `step`, waits for the work it started off the GUI thread, then paints the dialog and
// drains the event queue, as the user would see it. The CPU time is the GUI thread's.
Sample Timed(korrin::ZanMidiWindow& dialog, const std::function<void()>& step) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    step();
    while (dialog.busy()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dialog.repaint();
    QCoreApplication::processEvents();
    return {Milliseconds(Clock::now() - start), ThreadCpuMs() - cpuStart};
}

void Report(const char* what, const std::vector<Sample>& samples) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample& s : samples) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-32s wall median %7.1f ms max %7.1f ms   cpu median %7.1f ms   (n=%zu)\n", what,
                wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], wall.size());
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
    std::vector<Sample> loads;
    std::vector<Sample> channelChanges;
    std::vector<Sample> mappingChanges;
    std::vector<Sample> trackMenuOpens;
    std::vector<Sample> faithfulChecks;
    std::size_t musicChars = 0;
    int tracks = 0;
    for (int run = 0; run < runs; ++run) {
        korrin::ZanMidiWindow dialog;
        dialog.show();
        QCoreApplication::processEvents();
        loads.push_back(Timed(dialog, [&] { dialog.LoadMidiData(file); }));
        musicChars = static_cast<std::size_t>(dialog.KestoMusicEF->toPlainText().size());
        tracks = dialog.TrackPM->count();
        trackMenuOpens.push_back(Timed(dialog, [&] { dialog.TrackPM->showPopup(); }));
        dialog.TrackPM->hidePopup();
        channelChanges.push_back(Timed(dialog, [&] { dialog.ChannelPM->setCurrentIndex(1); }));
        Timed(dialog, [&] { dialog.ChannelPM->setCurrentIndex(0); });
        mappingChanges.push_back(Timed(dialog, [&] { dialog.NoteLenPM->setCurrentIndex(1); }));
        Timed(dialog, [&] { dialog.NoteLenPM->setCurrentIndex(0); });
        faithfulChecks.push_back(Timed(dialog, [&] { dialog.FaithfulCB->setChecked(true); }));
    }
    std::printf("%s: %lld bytes, %d tracks, music string of the default track %zu chars\n",
                qPrintable(QFileInfo(file).fileName()), QFileInfo(file).size(), tracks, musicChars);
    Report("load, list, convert, paint", loads);
    Report("channel change (CH=1)", channelChanges);
    Report("mapping change (8 = 16分音符)", mappingChanges);
    Report("checking 正確に変換", faithfulChecks);
    Report("opening the track menu", trackMenuOpens);
    return 0;
}
