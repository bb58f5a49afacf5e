// The editor on the real sound path, for the tests and benchmarks that listen at a sound
// server's sink: the engine opens its default driver (no --driver), as the program does.
//
//   editor_sound_harness play SOUNDFONT INSTRUMENT SPEED MUSIC
//       The editor's Play with that music string, speed and instrument; returns once the
//       button reads 再生 again. Exit 0, or 1 when the sound did not start (reason on stderr).
//   editor_sound_harness keys SOUNDFONT COUNT INTERVAL_MS [PERIOD_FRAMES]
//       Presses a key of the drawn piano keyboard COUNT times, INTERVAL_MS apart, holding each
//       for a quarter of the interval; prints the CLOCK_MONOTONIC time of each press in
//       nanoseconds. PERIOD_FRAMES overrides the driver's period, for comparing.
#include "common/Pictures.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PianoKeyboard.h"
#include "music/NotePlayer.h"
#include "sound/SoundEngine.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool Started(korrin::SoundEngine& engine) {
    engine.start();
    const korrin::SoundStatus status = engine.status();
    if (!status.ok()) {
        std::fprintf(stderr, "sound did not start: %s\n", status.detail.c_str());
        return false;
    }
    std::fprintf(stderr, "audio driver: %s\n", status.audioDriver.c_str());
    return true;
}

int Play(korrin::SoundEngine& engine, int instrument, const QString& speed, const QString& music) {
    korrin::MusicWindow window(&engine);
    window.show();
    window.EditField2->setPlainText(music);
    window.NoteSpeed->setText(speed);
    window.ListBox1_InstrumentChanged(instrument);
    window.PushButton1_Action();
    const QString playLabel = QStringLiteral("再生");
    if (!QTest::qWaitFor([&] { return window.PushButton1->text() != playLabel; }, 5000) ||
        !QTest::qWaitFor([&] { return window.PushButton1->text() == playLabel; }, 60000)) {
        std::fprintf(stderr, "the editor's Play did not start and end\n");
        return 1;
    }
    QTest::qWait(300); // the release tail of the last note
    return 0;
}

int Keys(korrin::SoundEngine& engine, int count, int intervalMs) {
    korrin::NotePlayer player(&engine);
    QWidget host;
    auto* keyboard = new korrin::PianoKeyboard(&host);
    keyboard->setGeometry(0, 0, 677, 80);
    keyboard->setPicture(korrin::Pictures::PianoKeyPic());
    keyboard->Open();
    keyboard->target = &player;
    host.show();
    QTest::qWait(500); // the stream settles before the first press
    for (int i = 0; i < count; ++i) {
        const QPointF at(300, 100); // a white key in the middle
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const long long pressedNs = MonotonicNs();
        QApplication::sendEvent(keyboard, &press);
        std::printf("%lld\n", pressedNs);
        QTest::qWait(intervalMs / 4);
        QApplication::sendEvent(keyboard, &release);
        QTest::qWait(intervalMs - intervalMs / 4);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool play = args.size() == 6 && args[1] == QStringLiteral("play");
    const bool keys = (args.size() == 5 || args.size() == 6) && args[1] == QStringLiteral("keys");
    if (!play && !keys) {
        std::fprintf(stderr,
                     "usage: %s play SOUNDFONT INSTRUMENT SPEED MUSIC | keys SOUNDFONT "
                     "COUNT INTERVAL_MS [PERIOD_FRAMES]\n",
                     argv[0]);
        return 2;
    }
    korrin::SoundOptions options;
    options.soundFont = args[2].toStdString();
    if (keys && args.size() == 6) {
        options.periodSize = args[5].toInt();
    }
    korrin::SoundEngine engine(options);
    if (!Started(engine)) {
        return 1;
    }
    return play ? Play(engine, args[3].toInt(), args[4], args[5])
                : Keys(engine, args[3].toInt(), args[4].toInt());
}
