// How long the GUI thread stays blocked, on the real widgets (offscreen), by the heavy things
// a user can do in the editor:
//  1. F5 (Play/Stop) pressed ten times, and Shift+F5 once, with a 5 MB music string;
//  2. importing a large MIDI file through the editor's import (dialog included), until the
//     dialog shows the converted track and OK takes it over;
//  3. with --apply BIG.sf2 SMALL.sf2 instead: Apply in the settings dialog switching the real
//     synthesizer (FluidSynth's file driver) from SMALL to BIG and back, three times each,
//     until the new SoundFont is in use.
// A 5 ms timer runs throughout: the longest gap between two of its ticks is the longest time
// any single event kept the GUI thread (nested event loops such as the modal dialog's keep it
// ticking, so they do not count as one event). On a busy machine the wall clock also counts
// time the thread waited for a core, so the most CPU time the GUI thread used between two
// ticks is reported as well.
// With KORRIN_STALL_TRACE=MS set, every event that takes longer than MS ms is printed with its
// receiver and nesting depth (a modal dialog's exec shows as one long event around others).
// Usage: QT_QPA_PLATFORM=offscreen bench_gui_stall [FILE.mid] (bench/gui_stall_bench.sh)
//        QT_QPA_PLATFORM=offscreen bench_gui_stall --apply BIG.sf2 SMALL.sf2
#include "app/SettingsDialog.h"
#include "app/SoundSetup.h"
#include "common/MessageBoxes.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "importdialog/ZanMidiWindow.h"
#include "sound/SoundEngine.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// Messages (a music string cut at its limit, say) are printed instead of waiting for a click.
class PrintedMessageBoxes : public korrin::MessageBoxes {
public:
    void Warn(QWidget*, const QString&, const QString& text) override {
        std::printf("message: %s\n", qPrintable(text));
    }
    void Beep() override {}
};

class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (traceMs_ < 0) {
            return QApplication::notify(receiver, event);
        }
        // Taken before: the event may delete its receiver.
        const QEvent::Type type = event->type();
        const char* className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        QElapsedTimer clock;
        clock.start();
        ++depth_;
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        if (clock.elapsed() > traceMs_) {
            std::fprintf(stderr, "  event %d to %s (%s), depth %d: %lld ms\n",
                         static_cast<int>(type), className, qPrintable(name), depth_,
                         clock.elapsed());
        }
        return done;
    }
    void setTraceMs(qint64 ms) { traceMs_ = ms; }

private:
    qint64 traceMs_ = -1;
    int depth_ = 0;
};

class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longestMs_ = 0;
        longestCpuMs_ = 0;
        clock_.start();
        cpuMs_ = ThreadCpuMs();
        timer_.start();
    }
    // The longest stretch the GUI thread did not get back to its event loop: wall clock, and
    // CPU time.
    QString Stop() {
        Tick();
        timer_.stop();
        return QStringLiteral("%1 ms (GUI-thread CPU %2 ms)")
            .arg(longestMs_ - kTickMs)
            .arg(longestCpuMs_, 0, 'f', 0);
    }

private:
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    void Tick() {
        longestMs_ = std::max(longestMs_, clock_.restart());
        const double cpu = ThreadCpuMs();
        longestCpuMs_ = std::max(longestCpuMs_, cpu - cpuMs_);
        cpuMs_ = cpu;
    }

    static constexpr int kTickMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestMs_ = 0;
    double cpuMs_ = 0;
    double longestCpuMs_ = 0;
};

// Runs the event loop for `ms`, or until `done` holds (checked every few milliseconds).
bool Spin(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done()) {
            return true;
        }
        QTest::qWait(2);
    }
    return done();
}

QString MusicString(int chars) {
    QString text;
    while (text.size() < chars) {
        text += korrin::MusicWindow::DefaultMusicString();
    }
    text.truncate(chars);
    return text;
}

bool Playing(const korrin::MusicWindow& window) {
    return window.kestoNotePlayer.isPlaying();
}

void PlayStop(int chars) {
    StallWatch watch;
    auto window = std::make_unique<korrin::MusicWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the window did not show\n");
    }
    QElapsedTimer clock;
    clock.start();
    window->EditField2->setMusicString(MusicString(chars));
    // A long music string goes into the field over several turns of the event loop.
    Spin(30000, [&] { return !window->EditField2->isReadOnly(); });
    std::printf("setting the %d KB music string: %lld ms (setup, not counted)\n", chars / 1024,
                clock.elapsed());
    Spin(100);

    watch.Start();
    clock.start();
    QTest::keyClick(window.get(), Qt::Key_F5);
    const bool started = Spin(30000, [&] { return Playing(*window); });
    std::printf("first F5 until playing: %lld ms%s\n", clock.elapsed(),
                started ? "" : " (never started)");
    for (int press = 1; press < 10; ++press) {
        QTest::keyClick(window.get(), Qt::Key_F5);
        Spin(150);
    }
    window->EditField2->setCaretOffset(chars / 2);
    QTest::keyClick(window.get(), Qt::Key_F5, Qt::ShiftModifier);
    Spin(30000, [&] { return Playing(*window); });
    QTest::keyClick(window.get(), Qt::Key_F5);
    Spin(100);
    std::printf("F5 x 10 and Shift+F5, %d KB music string: longest event %s\n", chars / 1024,
                qPrintable(watch.Stop()));

    // An edit makes the text new, then Play, then the window closes at once.
    window->EditField2->insertAt(0, QStringLiteral("C"));
    watch.Start();
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::qWait(20);
    clock.start();
    window->close();
    window.reset();
    const qint64 closeMs = clock.elapsed();
    std::printf("edit, F5, close at once: close took %lld ms, longest event %s\n", closeMs,
                qPrintable(watch.Stop()));
}

void Import(const QString& file) {
    PrintedMessageBoxes boxes;
    korrin::MessageBoxes::Install(&boxes);
    korrin::ZanMidiWindow::InstallAsEditorImport();
    StallWatch watch;
    auto window = std::make_unique<korrin::MusicWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the window did not show\n");
    }
    QElapsedTimer clock;
    qint64 shownMs = -1;
    // Takes the converted result with OK as soon as the dialog shows it.
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<korrin::ZanMidiWindow*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->ConvPB->isEnabled() && !dialog->busy()) {
            shownMs = clock.elapsed();
            dialog->ConvPB->click();
            return;
        }
        QTimer::singleShot(2, poll);
    };
    watch.Start();
    clock.start();
    QTimer::singleShot(0, poll);
    window->ImportFile(file);
    const qint64 takenMs = clock.elapsed();
    // A long music string goes into the field over several turns of the event loop.
    Spin(30000, [&] { return !window->EditField2->isReadOnly(); });
    Spin(100);
    std::printf("import %s: result shown after %lld ms, OK returned after %lld ms "
                "(%lld chars); longest event %s\n",
                qPrintable(file), shownMs, takenMs,
                static_cast<long long>(window->EditField2->toPlainText().size()),
                qPrintable(watch.Stop()));
    korrin::MessageBoxes::Install(nullptr);
}

QString InUseSoundFont(const korrin::SoundSetup& sound) {
    const korrin::SoundEngine* engine = sound.Engine();
    return engine != nullptr ? QString::fromStdString(engine->status().soundFont) : QString();
}

void ApplySoundFonts(const QString& big, const QString& small) {
    // The choices the dialog saves go to a test folder, not the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    PrintedMessageBoxes boxes;
    korrin::MessageBoxes::Install(&boxes);
    QTemporaryDir dir;
    korrin::SoundOptions options;
    options.soundFont = small.toStdString();
    options.audioDriver = "file";
    options.driverFile = dir.filePath(QStringLiteral("out.wav")).toStdString();
    korrin::SoundSetup sound;
    if (!sound.Apply(options).applied) {
        std::fprintf(stderr, "the first sound did not start\n");
        return;
    }
    korrin::SettingsDialog dialog(sound);
    dialog.show();
    StallWatch watch;
    for (int round = 0; round < 3; ++round) {
        for (const QString& soundFont : {big, small}) {
            Spin(100);
            dialog.SoundFontEF->setText(soundFont);
            watch.Start();
            QElapsedTimer clock;
            clock.start();
            dialog.Buttons->button(QDialogButtonBox::Apply)->click();
            const bool done = Spin(30000, [&] {
                return InUseSoundFont(sound) == soundFont &&
                       dialog.Buttons->button(QDialogButtonBox::Apply)->isEnabled();
            });
            const qint64 ms = clock.elapsed();
            std::printf("apply %s: in use after %lld ms%s; longest event %s\n",
                        qPrintable(QFileInfo(soundFont).fileName()), ms, done ? "" : " (never)",
                        qPrintable(watch.Stop()));
        }
    }
    korrin::MessageBoxes::Install(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    TracingApplication app(argc, argv);
    if (const QByteArray trace = qgetenv("KORRIN_STALL_TRACE"); !trace.isEmpty()) {
        app.setTraceMs(trace.toLongLong());
    }
    if (argc == 4 && qstrcmp(argv[1], "--apply") == 0) {
        ApplySoundFonts(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    PlayStop(5 * 1024 * 1024);
    if (argc > 1) {
        Import(QString::fromLocal8Bit(argv[1]));
    }
    return 0;
}
