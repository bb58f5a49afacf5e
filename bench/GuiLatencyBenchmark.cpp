// GUI latencies, measured on the real widgets (offscreen):
//  1. a mouse press on the piano keyboard until the note reaches the output through PlayNote;
//  2. one keystroke in the music-string field, including the repaint it causes, with a short
//     and with a 100 KB and a 1 MB music string on one line;
//     and once more with the 1 MB string coloured and underlined by its parse (a diagnostic
//     every 64 bytes), which edits must keep in step, and the GUI thread's part of taking
//     such a parse; then both again with the piano roll open beside the editor (the
//     keystroke repaints the roll as well);
//  3. opening a 1 MB melody file in the editor until all of it is in the field and shown.
// Usage: QT_QPA_PLATFORM=offscreen bench_gui_latency
#include "common/Pictures.h"
#include "editor/EditorFiles.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/MusicStringReading.h"
#include "editor/MusicWindow.h"
#include "editor/PianoKeyboard.h"
#include "editor/PianoRollView.h"
#include "editor/PianoRollWindow.h"
#include "io/MelodyFile.h"
#include "music/NoteOutput.h"
#include "music/NotePlayer.h"
#include "sound/SoundEngine.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

class StampingOutput : public korrin::NoteOutput {
public:
    void noteOn(int, int) override { lastNoteOn = Clock::now(); }
    void noteOff(int) override {}
    void programChange(int) override {}
    Clock::time_point lastNoteOn;
};

void Report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    std::printf("%-44s median %8.1f us   p99 %8.1f us   max %8.1f us   (n=%zu)\n", what, at(0.5),
                at(0.99), samples.back(), samples.size());
}

void KeyPressToPlayNote() {
    StampingOutput output;
    korrin::NotePlayer player(&output);
    QWidget host;
    auto* keyboard = new korrin::PianoKeyboard(&host);
    keyboard->setGeometry(0, 0, 677, 80);
    keyboard->setPicture(korrin::Pictures::PianoKeyPic());
    keyboard->Open();
    keyboard->target = &player;
    host.show();
    std::vector<double> samples;
    for (int i = 0; i < 2000; ++i) {
        // Alternate black-key (colour lookup) and white-key presses across the keyboard.
        const QPointF at(30 + (i * 37) % 630, i % 2 == 0 ? 40 : 100);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(keyboard, &press);
        samples.push_back(Microseconds(output.lastNoteOn - start));
        QApplication::sendEvent(keyboard, &release);
    }
    Report("key press -> PlayNote -> output", samples);
}

// The same press on the real synthesizer (FluidSynth's "file" driver, so no sound card is
// needed): the time until PlayNote has handed the note to FluidSynth and returned.
void KeyPressOnTheSynthesizer() {
    korrin::SoundOptions options;
    options.audioDriver = "file";
    options.driverFile = "/dev/null";
    korrin::SoundEngine engine(options);
    engine.start();
    if (!engine.status().ok()) {
        std::printf("synthesizer unavailable: %s\n", engine.status().detail.c_str());
        return;
    }
    korrin::NotePlayer player(&engine);
    QWidget host;
    auto* keyboard = new korrin::PianoKeyboard(&host);
    keyboard->setGeometry(0, 0, 677, 80);
    keyboard->setPicture(korrin::Pictures::PianoKeyPic());
    keyboard->Open();
    keyboard->target = &player;
    std::vector<double> samples;
    for (int i = 0; i < 2000; ++i) {
        const QPointF at(30 + (i * 37) % 630, i % 2 == 0 ? 40 : 100);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(keyboard, &press);
        samples.push_back(Microseconds(Clock::now() - start));
        QApplication::sendEvent(keyboard, &release);
    }
    Report("key press -> PlayNote on FluidSynth, returned", samples);
}

QString MusicText(int textBytes, bool marked) {
    QString text;
    while (text.size() < textBytes) {
        text += korrin::MusicWindow::DefaultMusicString();
        if (marked) {
            text += QStringLiteral("x");
        }
    }
    text.truncate(textBytes);
    return text;
}

// Waits for the worker's parse of the text to be shown (colours in, marks counted).
bool WaitForColours(korrin::MusicWindow& window) {
    window.Parse().Request();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (window.EditField2->characterStyles().empty() && Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return !window.EditField2->characterStyles().empty();
}

// Opens the piano roll and waits until it has drawn the text as it is now.
bool OpenRoll(korrin::MusicWindow& window) {
    window.ViewPianoRoll_Action();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (window.PianoRoll().generation() != window.Parse().generation() &&
           Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return window.PianoRoll().generation() == window.Parse().generation();
}

void Typing(int textBytes, bool coloured = false, bool roll = false) {
    korrin::MusicWindow window;
    const QString text = MusicText(textBytes, coloured);
    window.EditField2->setMusicString(text);
    window.EditField2->finishSetting();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
    }
    if (coloured && !WaitForColours(window)) {
        std::fprintf(stderr, "the parse was not shown\n");
    }
    if (roll && !OpenRoll(window)) {
        std::fprintf(stderr, "the piano roll did not take the text\n");
    }

    window.EditField2->setFocus();
    window.EditField2->setCaretOffset(textBytes / 2);
    QApplication::processEvents();
    std::vector<double> samples;
    const QString keys = QStringLiteral("CDEFGAB");
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        QTest::keyClick(window.EditField2, keys.at(i % keys.size()).toLatin1());
        window.EditField2->viewport()->repaint();
        if (roll) {
            window.PianoRoll().View().viewport()->repaint();
        }
        samples.push_back(Microseconds(Clock::now() - start));
    }
    char label[80];
    std::snprintf(label, sizeof label, "keystroke + repaint, %d KB music string%s%s",
                  textBytes / 1024, coloured ? ", marked" : "", roll ? ", piano roll" : "");
    Report(label, samples);
    if (coloured) {
        std::printf("  (%zu marks in the field)\n", window.EditField2->marks().size());
    }
}

// The GUI thread's share of a parse: taking the worker's styles and marks into the field,
// and, with the piano roll open, its notes into the roll, as a parse is delivered.
void TakingAParse(int textBytes, bool roll = false) {
    korrin::MusicWindow window;
    const QString text = MusicText(textBytes, true);
    window.EditField2->setMusicString(text);
    window.EditField2->finishSetting();
    window.show();
    if (roll && !OpenRoll(window)) {
        std::fprintf(stderr, "the piano roll did not take the text\n");
    }
    std::vector<double> samples;
    for (int i = 0; i < 10; ++i) {
        auto parsed = korrin::MusicStringParse::Parse(text, window.Parse().generation());
        // What the worker adds to its parse while the roll is open.
        if (window.Parse().workerStep()) {
            window.Parse().workerStep()(*parsed);
        }
        const auto start = Clock::now();
        window.Parse().onParsed(parsed);
        samples.push_back(Microseconds(Clock::now() - start));
    }
    char label[80];
    std::snprintf(label, sizeof label, "take a %d KB parse's colours and marks%s", textBytes / 1024,
                  roll ? ", piano roll" : "");
    Report(label, samples);
}

void OpeningAFile(int textBytes, const QTemporaryDir& folder) {
    std::string music;
    while (music.size() < static_cast<std::size_t>(textBytes)) {
        music += "O4 4CDEF「星」8GAB ";
    }
    music.resize(static_cast<std::size_t>(textBytes) - static_cast<std::size_t>(textBytes) % 4);
    const QString file = folder.filePath(QStringLiteral("large.kmus"));
    korrin::MelodyFile::Write(QFile::encodeName(file).toStdString(), korrin::Melody{music, 150, 3});
    korrin::MusicWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
    }
    std::vector<double> samples;
    for (int i = 0; i < 10; ++i) {
        window.Files().New();
        QApplication::processEvents();
        const auto start = Clock::now();
        window.Files().Load(file);
        window.EditField2->finishSetting();
        window.repaint();
        samples.push_back(Microseconds(Clock::now() - start));
    }
    char label[64];
    std::snprintf(label, sizeof label, "open a %d KB melody file, shown", textBytes / 1024);
    Report(label, samples);
}

} // namespace

int main(int argc, char** argv) {
    // The editor keeps settings and recovery copies: in a folder of the run's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
    QApplication app(argc, argv);
    KeyPressToPlayNote();
    KeyPressOnTheSynthesizer();
    Typing(1024);
    Typing(100 * 1024);
    Typing(1024 * 1024);
    Typing(1024 * 1024, true);
    Typing(1024 * 1024, true, true);
    TakingAParse(1024 * 1024);
    TakingAParse(1024 * 1024, true);
    OpeningAFile(1024 * 1024, home);
    return 0;
}
