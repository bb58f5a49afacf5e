// The editor on the real synthesizer: Play sounds the music string through FluidSynth. The
// "file" audio driver records what would be heard, so no sound card is needed.
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PianoKeyboard.h"
#include "sound/SoundEngine.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <memory>

using korrin::MusicWindow;

namespace {

// The loudest 16-bit sample of a WAV file written by FluidSynth's file driver.
int PeakOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (data < 0) {
        return -1;
    }
    int peak = 0;
    for (qsizetype i = data + 8; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

} // namespace

class SoundIntegrationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<korrin::SoundEngine> StartedEngine(const QString& wav) {
        korrin::SoundOptions options;
        options.audioDriver = "file";
        options.driverFile = wav.toStdString();
        auto engine = std::make_unique<korrin::SoundEngine>(options);
        engine->start();
        return engine;
    }

private slots:
    void play_soundsTheMusicString() {
        const QString wav = dir_.filePath(QStringLiteral("play.wav"));
        auto engine = StartedEngine(wav);
        if (engine->status().state == korrin::SoundState::NoSoundFont) {
            QSKIP("no General MIDI SoundFont installed");
        }
        QVERIFY2(engine->status().ok(), engine->status().detail.c_str());
        {
            MusicWindow window(engine.get());
            window.EditField2->setPlainText(QStringLiteral("0O4CEG"));
            window.NoteSpeed->setText(QStringLiteral("2.0"));
            window.PushButton1_Action();
            QTRY_COMPARE_WITH_TIMEOUT(window.PushButton1->text(), QStringLiteral("再生"), 5000);
            QTest::qWait(300); // let the release tail reach the file
        }
        engine.reset(); // closes the driver, which finishes the file
        QVERIFY(PeakOf(wav) > 1000);
    }

    void silentString_staysSilent() {
        const QString wav = dir_.filePath(QStringLiteral("rest.wav"));
        auto engine = StartedEngine(wav);
        if (!engine->status().ok()) {
            QSKIP("no sound engine here");
        }
        {
            MusicWindow window(engine.get());
            window.EditField2->setPlainText(QStringLiteral("0,,,"));
            window.PushButton1_Action();
            QTRY_COMPARE_WITH_TIMEOUT(window.PushButton1->text(), QStringLiteral("再生"), 5000);
        }
        engine.reset();
        const int peak = PeakOf(wav);
        QVERIFY2(peak >= 0 && peak < 16, qPrintable(QString::number(peak))); // dither only
    }
};

QTEST_MAIN(SoundIntegrationTest)
#include "SoundIntegrationTest.moc"
