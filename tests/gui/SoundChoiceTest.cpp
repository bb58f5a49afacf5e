// The rules behind the settings dialog's sound: which choices are refused before trying, the
// latency a buffer adds, what a run starts with, and what is kept when a new sound fails, on
// the calling thread and in the background.
#include "app/SoundChoice.h"

#include "WorkerGate.h"
#include "app/SoundSetup.h"
#include "common/EditorSettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using korrin::SoundChoice;
using korrin::SoundSetup;
using korrin::SoundState;

// Needed for these types to be columns of the data tables, and placed outside any namespace
// because the macro specializes a Qt template.
Q_DECLARE_METATYPE(SoundChoice)
Q_DECLARE_METATYPE(SoundState)
Q_DECLARE_METATYPE(SoundSetup::Next)

namespace {

// Read only by the tests of the choice and its checks. Those of SoundSetup use made-up names and
// run without it.
const QString kSoundFont = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
// A fixed list in place of what the installed FluidSynth reports, so the expected results are the
// same on every machine. "pipewire" is missing from it on purpose and serves as the driver that is
// not there.
const QStringList kDrivers = {QStringLiteral("alsa"), QStringLiteral("file"),
                              QStringLiteral("jack"), QStringLiteral("pulseaudio")};

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // Keeps the pointer and not a copy of the name, so it has to outlive the object; the callers
    // pass literals. The old value is read in the initializers, before the body overwrites it.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        // An empty value leaves the variable set but empty on Unix. The rows of
        // startOptions_data() that pass one expect the saved choice, so empty has to count as not
        // set.
        qputenv(name_, value);
    }
    // had_ tells a variable that was unset from one that was empty, since qgetenv() returns an
    // empty array for both.
    ~ScopedVariable() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    // A copy would restore the old value a second time, possibly in the middle of another scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// A sound device that serves one output at a time, as an ALSA device opened directly does:
// starting an output while another is open fails, and with the driver "broken" it always does.
// Every start first passes `gate`. The counts are touched by the worker thread and read by the
// test only while the worker waits at the gate or has handed its result over.
struct ExclusiveDevice {
    // Holds the device from its construction to its destruction, so the device becomes free only
    // when the last shared pointer to the output is gone.
    struct Output : korrin::NoteOutput {
        Output(ExclusiveDevice& device, std::string name)
            : device_(device), name_(std::move(name)) {
            ++device_.open;
        }
        ~Output() override { --device_.open; }
        // Notes down who played what, such as "first:60", so a test can tell which sound a note
        // reached. The velocity is dropped.
        void noteOn(int note, int) override {
            device_.heard.push_back(name_ + ":" + std::to_string(note));
        }
        void noteOff(int) override {}
        void programChange(int) override {}
        // A reference, so the device has to outlive its outputs. The tests declare it before the
        // SoundSetup that owns them.
        ExclusiveDevice& device_;
        std::string name_;
    };

    SoundSetup::Result Start(const korrin::SoundOptions& options) {
        gate.Pass();
        // Counted after the gate, so a start that is still held does not show yet, and before the
        // check below, so failed starts count too.
        ++starts;
        if (open > 0 || options.audioDriver == "broken") {
            return {nullptr, QStringLiteral("device busy")};
        }
        // The SoundFont's name only labels the output; no file of that name is opened.
        return {std::make_shared<Output>(*this, options.soundFont), QString()};
    }

    // The returned function keeps a pointer to this device and may run on the worker thread, so
    // the device must live longer than the SoundSetup it is given to.
    SoundSetup::Starter Starter() {
        return [this](const korrin::SoundOptions& options) { return Start(options); };
    }

    korrin::test::WorkerGate gate;
    // Outputs alive at this moment. The tests expect 1 after a switch: 2 would mean that the old
    // sound was never let go, and 0 that there is none.
    int open = 0;
    int starts = 0;
    std::vector<std::string> heard;
};

// Options for the ExclusiveDevice. Any driver other than "broken" works as long as the device is
// free.
korrin::SoundOptions Named(const char* name, const char* driver = "hw") {
    korrin::SoundOptions options;
    options.soundFont = name;
    options.audioDriver = driver;
    return options;
}

// Apply on the calling thread, or in the background until Applied reports the end.
SoundSetup::Change ApplyOn(SoundSetup& sound, const korrin::SoundOptions& options,
                           bool background) {
    if (!background) {
        return sound.Apply(options);
    }
    // Filled by the connection below when Applied arrives, and still empty if it never does.
    std::optional<SoundSetup::Change> ended;
    QObject::connect(
        &sound, &SoundSetup::Applied, &sound,
        [&ended](const SoundSetup::Change& change) { ended = change; }, Qt::SingleShotConnection);
    // Made before the apply begins, so that a quick worker cannot send its signal before anyone
    // listens.
    QSignalSpy applied(&sound, &SoundSetup::Applied);
    // A value here is a refusal given on the spot. An empty optional means that the worker has
    // begun and the outcome will come with Applied.
    if (std::optional<SoundSetup::Change> refused = sound.ApplyInBackground(options)) {
        return *refused;
    }
    // wait() runs the event loop, through which the worker's result reaches this thread.
    if (!applied.wait(10000) || !ended) {
        qWarning("the apply never ended");
        return {};
    }
    return *ended;
}

} // namespace

// There is no init() here, so the settings and the folder are shared by all tests in the class.
// The rules are checked by plain calls on tables of rows, and the tests of SoundSetup give it an
// ExclusiveDevice and need no sound card.
class SoundChoiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Replaces a file of the same name. It is closed on return, so its bytes are on disk before
    // anyone reads the path.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Both rows go through the same checks, which holds Apply() and ApplyInBackground() to the
    // same results.
    static void OnBothThreads() {
        QTest::addColumn<bool>("background");
        QTest::newRow("calling thread") << false;
        QTest::newRow("background") << true;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // StartOptions() looks at these variables, so they are cleared once here and then set row
        // by row with ScopedVariable.
        qunsetenv("KORRINMUSIC_SOUNDFONT");
        qunsetenv("KORRINMUSIC_AUDIO_DRIVER");
        QVERIFY(dir_.isValid());
    }

    void problem_data() {
        QTest::addColumn<QString>("soundFont");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("periodSize");
        QTest::addColumn<QString>("problem"); // a part of the message; "" for none
        const QString text = Write(QStringLiteral("notes.sf2"), "RIFF\4\0\0\0WAVEfmt ");
        const QString shortFile = Write(QStringLiteral("short.sf2"), "RIFF");
        // Empty strings and a period of 0 mean "automatic", which is always acceptable and needs
        // no file.
        QTest::newRow("all automatic") << ""
                                       << "" << 0 << "";
        QTest::newRow("a real SoundFont") << kSoundFont << "pulseaudio" << 512 << "";
        QTest::newRow("missing file")
            << dir_.filePath(QStringLiteral("gone.sf2")) << "" << 0 << "見つかりません";
        // The path exists, so this is told apart from a missing file and gets a message of its
        // own.
        QTest::newRow("a folder") << dir_.path() << "" << 0 << "ファイルではありません";
        QTest::newRow("another RIFF file")
            << text << "" << 0 << "SoundFontファイル（.sf2/.sf3）ではありません";
        // Four bytes cannot hold a whole header, and the check has to refuse the file instead of
        // reading past its end.
        QTest::newRow("too short") << shortFile << "" << 0 << "ではありません";
        // The message quotes FluidSynth's own name for the driver, not the label shown in the
        // dialog.
        QTest::newRow("driver FluidSynth lacks") << ""
                                                 << "pipewire" << 0 << "「pipewire」がありません";
        // The limits are 64 and 8192, both included, as the two last rows show. Only 0 has a
        // special meaning below them, so -1 is refused like any other number out of range.
        QTest::newRow("period too small") << ""
                                          << "" << 32 << "64から8192";
        QTest::newRow("period too large") << ""
                                          << "" << 16384 << "64から8192";
        QTest::newRow("period negative") << ""
                                         << "" << -1 << "64から8192";
        QTest::newRow("smallest period") << ""
                                         << "" << 64 << "";
        QTest::newRow("largest period") << ""
                                        << "" << 8192 << "";
    }
    void problem() {
        QFETCH(QString, soundFont);
        QFETCH(QString, driver);
        QFETCH(int, periodSize);
        QFETCH(QString, problem);
        if (!QFile::exists(kSoundFont)) {
            QSKIP("timgm6mb-soundfont is not installed");
        }
        // The drivers are passed in, so the check does not ask the installed FluidSynth.
        const QString found = SoundChoice{soundFont, driver, periodSize}.Problem(kDrivers);
        // Compared exactly, because contains() is true for an empty string and would let any
        // message through.
        if (problem.isEmpty()) {
            QCOMPARE(found, QString());
        } else {
            QVERIFY2(found.contains(problem), qPrintable(found));
        }
    }

    void latency_data() {
        QTest::addColumn<int>("periodSize");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<QString>("text");
        // A period of 0 counts as 256 frames. The delay is that of two buffers: 2 * 256 / 44100 s
        // = 11.6 ms.
        QTest::newRow("default is 256 frames") << 0 << 44100.0 << "約 11.6 ms";
        QTest::newRow("256 frames") << 256 << 44100.0 << "約 11.6 ms";
        // 2 * 64 / 48000 s = 2.67 ms, rounded to one decimal.
        QTest::newRow("64 frames at 48 kHz") << 64 << 48000.0 << "約 2.7 ms";
        // 2 * 4096 / 44100 s = 185.76 ms, shown as 185.8.
        QTest::newRow("4096 frames") << 4096 << 44100.0 << "約 185.8 ms";
        // A rate of 0 must give 0.0 and not a division by zero.
        QTest::newRow("no rate") << 256 << 0.0 << "約 0.0 ms";
    }
    void latency() {
        QFETCH(int, periodSize);
        QFETCH(double, sampleRate);
        QFETCH(QString, text);
        QCOMPARE(SoundChoice::LatencyText(periodSize, sampleRate), text);
    }

    void failureText_data() {
        QTest::addColumn<SoundChoice>("choice");
        QTest::addColumn<SoundState>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        const SoundChoice automatic;
        const SoundChoice chosen{QStringLiteral("/x/GM.sf2"), QStringLiteral("jack"), 0};
        // The state comes before the choice here: nothing was tried, so the text names neither the
        // SoundFont nor the driver, and does not speak of going on with the old settings.
        QTest::newRow("still loading") << chosen << SoundState::Starting << ""
                                       << "音源の準備がまだ終わっていません。少し待ってから、"
                                          "もう一度お試しください。";
        // A detail that is not empty follows after a blank line. The next row has none and ends
        // without that paragraph.
        QTest::newRow("SoundFont") << chosen << SoundState::NoSoundFont << "bad chunk"
                                   << "SoundFont「/x/GM.sf2」を読み込めませんでした。\n"
                                      "前の設定のまま続けます。\n\n詳細: bad chunk";
        QTest::newRow("driver") << chosen << SoundState::NoAudioDevice << ""
                                << "オーディオドライバー「JACK」で音を出せませんでした。\n"
                                   "前の設定のまま続けます。";
        // A default-made choice has an empty driver, which must read as 「自動」 and not as an empty
        // pair of brackets.
        QTest::newRow("automatic driver")
            << automatic << SoundState::NoAudioDevice << ""
            << "オーディオドライバー「自動」で音を出せませんでした。\n前の設定のまま続けます。";
    }
    void failureText() {
        QFETCH(SoundChoice, choice);
        QFETCH(SoundState, state);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        korrin::SoundStatus status;
        status.state = state;
        status.detail = detail.toStdString();
        QCOMPARE(choice.FailureText(status), expected);
    }

    void apply_freesTheDeviceThenRestores_data() { OnBothThreads(); }
    // The running output holds the device: the new one gets it once the old one lets go, and
    // when the new one fails even so, the old one is opened again as it was.
    void apply_freesTheDeviceThenRestores() {
        QFETCH(bool, background);
        ExclusiveDevice device;
        SoundSetup sound(device.Starter());
        QVERIFY(ApplyOn(sound, Named("first"), background).applied);
        // Notes are sent through SoundSetup's output, so the list at the end shows which sound it
        // passed them to at each point.
        sound.output()->noteOn(60, 100);

        const SoundSetup::Change change = ApplyOn(sound, Named("second"), background);
        QVERIFY(change.applied);
        QCOMPARE(device.starts, 3); // first, second while first was open, second again
        QCOMPARE(device.open, 1);
        QCOMPARE(sound.Options().soundFont, std::string("second"));
        sound.output()->noteOn(62, 100);

        // By AfterTry() this fails once beside "second", once more after "second" was let go, and
        // then "second" is started anew.
        const SoundSetup::Change failed = ApplyOn(sound, Named("third", "broken"), background);
        QVERIFY(!failed.applied);
        QCOMPARE(failed.status.state, SoundState::NoAudioDevice);
        QCOMPARE(failed.status.detail, std::string("device busy"));
        // One output again, so the restored sound holds the device and the failed one left nothing
        // open.
        QCOMPARE(device.open, 1);
        QCOMPARE(sound.Options().soundFont, std::string("second"));
        QVERIFY(sound.Problem().isEmpty());
        sound.output()->noteOn(64, 100);
        // Note 64 came after the failure and still reached "second", which shows that the restored
        // output is connected and not merely open.
        QCOMPARE(device.heard, (std::vector<std::string>{"first:60", "second:62", "second:64"}));
    }

    void apply_failingWithNothingRunningKeepsSilence_data() { OnBothThreads(); }
    // Nothing sounded before: there is nothing to let go or to restore.
    void apply_failingWithNothingRunningKeepsSilence() {
        QFETCH(bool, background);
        ExclusiveDevice device;
        SoundSetup sound(device.Starter());
        QVERIFY(!ApplyOn(sound, Named("first", "broken"), background).applied);
        // A single start: a second try makes sense only when there was a running sound to let go
        // first.
        QCOMPARE(device.starts, 1);
        QVERIFY(sound.Engine() == nullptr);
        // The output can be used even without an engine. The note is simply lost, so the editor
        // needs no check before playing.
        sound.output()->noteOn(60, 100);
        QVERIFY(device.heard.empty());
    }

    // While the new sound starts, the running one keeps sounding and no other apply begins;
    // the device is let go on the worker too, and the notes go to the new sound at the end.
    void applyInBackground_keepsTheOldSoundUntilTheEnd() {
        ExclusiveDevice device;
        SoundSetup sound(device.Starter());
        QVERIFY(sound.Apply(Named("first")).applied);
        QSignalSpy applied(&sound, &SoundSetup::Applied);
        // Only now, as the Apply() above runs on this thread and would wait at a held gate
        // forever.
        device.gate.Hold();
        QVERIFY(!sound.ApplyInBackground(Named("second")));
        device.gate.AwaitWorker(); // the first try of "second"
        QVERIFY(sound.IsApplying());
        // The worker is held inside the start of "second", so this note can only be heard if
        // "first" is still connected.
        sound.output()->noteOn(60, 100);
        // If the background call were accepted by mistake, value_or() would supply a change marked
        // as applied and the first check in the loop would fail.
        for (const SoundSetup::Change& refused :
             {sound.ApplyInBackground(Named("third")).value_or(SoundSetup::Change{true, {}}),
              sound.Apply(Named("third"))}) {
            QVERIFY(!refused.applied);
            QCOMPARE(refused.status.state, SoundState::Starting);
        }
        QCOMPARE(sound.Options().soundFont, std::string("first"));
        // "second" is still in front of the gate and not counted, and the two refused calls never
        // reached the device.
        QCOMPARE(device.starts, 1);
        device.gate.Open();
        QVERIFY(applied.wait(10000));
        // Exactly one signal: the refused calls report through their return value and must not
        // send Applied.
        QCOMPARE(applied.size(), 1);
        QVERIFY(!sound.IsApplying());
        QCOMPARE(device.starts, 3); // "second" busy while "first" was open, then after it let go
        QCOMPARE(device.open, 1);
        QCOMPARE(sound.Options().soundFont, std::string("second"));
        sound.output()->noteOn(62, 100);
        QCOMPARE(device.heard, (std::vector<std::string>{"first:60", "second:62"}));
    }

    // The first load still under way: nothing is tried, as with the synchronous Apply.
    void applyInBackground_waitsForTheFirstLoad() {
        ExclusiveDevice device;
        SoundSetup sound(device.Starter());
        QSignalSpy loaded(&sound, &SoundSetup::Loaded);
        device.gate.Hold();
        // Loads on the worker like a background apply, but ends with Loaded and does not count as
        // applying, as IsApplying() below shows.
        sound.StartLoading(Named("first"));
        device.gate.AwaitWorker();
        const std::optional<SoundSetup::Change> refused = sound.ApplyInBackground(Named("second"));
        QVERIFY(refused.has_value());
        QVERIFY(!refused->applied);
        QCOMPARE(refused->status.state, SoundState::Starting);
        QVERIFY(!sound.IsApplying());
        device.gate.Open();
        QVERIFY(loaded.wait(10000));
        // The refusal leaves nothing behind: once the first load has ended, the same request goes
        // through.
        QVERIFY(ApplyOn(sound, Named("second"), true).applied);
        QCOMPARE(sound.Options().soundFont, std::string("second"));
    }

    // Program exit while the worker starts a sound: the destructor waits for it, and the sound
    // it made, posted to an object that is gone, is let go unused.
    void applyInBackground_outlivedByNothing() {
        ExclusiveDevice device;
        // On the heap, so that the test can destroy it while the worker is still busy.
        auto sound = std::make_unique<SoundSetup>(device.Starter());
        bool ended = false;
        QObject::connect(sound.get(), &SoundSetup::Applied, [&ended] { ended = true; });
        device.gate.Hold();
        QVERIFY(!sound->ApplyInBackground(Named("first")));
        device.gate.AwaitWorker();
        // Another thread has to open the gate, since reset() blocks this one until the worker is
        // done.
        std::thread opener([&device] { device.gate.Open(); });
        sound.reset();
        // Joined before device goes out of scope, because the thread uses its gate.
        opener.join();
        // Gives a result posted by the worker the chance to be delivered, so the checks below
        // would notice one that still found a receiver.
        QCoreApplication::processEvents();
        QCOMPARE(device.starts, 1);
        // The worker did open an output, as starts is 1, so 0 here means that it was destroyed and
        // not leaked.
        QCOMPARE(device.open, 0);
        QVERIFY(!ended);
    }

    void drivers_offeredInOrderAndNamed() {
        // The result follows a fixed order of preference, not that of the list given, and "file"
        // is dropped as no driver for a desktop.
        QCOMPARE(SoundChoice::OfferedDrivers(kDrivers),
                 (QStringList{"pulseaudio", "alsa", "jack"}));
        QCOMPARE(SoundChoice::OfferedDrivers({"pipewire", "alsa", "oss"}),
                 (QStringList{"pipewire", "alsa"}));
        QCOMPARE(SoundChoice::DriverLabel(QStringLiteral("pulseaudio")),
                 QStringLiteral("PulseAudio"));
        QCOMPARE(SoundChoice::DriverLabel(QStringLiteral("pipewire")), QStringLiteral("PipeWire"));
        // A driver without a label of its own is shown under FluidSynth's name.
        QCOMPARE(SoundChoice::DriverLabel(QStringLiteral("file")), QStringLiteral("file"));
    }

    // The decision behind each step of an apply: how the new sound did, how the running one is,
    // and whether that one was already let go for this try.
    void afterTry_data() {
        QTest::addColumn<SoundState>("tried");
        QTest::addColumn<SoundState>("current");
        QTest::addColumn<bool>("released");
        QTest::addColumn<SoundSetup::Next>("next");
        using Next = SoundSetup::Next;
        QTest::newRow("works") << SoundState::Ok << SoundState::Ok << false << Next::Adopt;
        QTest::newRow("works after release")
            << SoundState::Ok << SoundState::Ok << true << Next::Adopt;
        QTest::newRow("works where nothing sounded")
            << SoundState::Ok << SoundState::NoAudioDevice << false << Next::Adopt;
        // The running sound may itself be what blocks the device, so it is worth letting it go and
        // trying once more.
        QTest::newRow("device busy?")
            << SoundState::NoAudioDevice << SoundState::Ok << false << Next::RetryAfterRelease;
        // The device was free this time, so the new sound is given up. Without released this would
        // be the same case as the row above and would be tried forever.
        QTest::newRow("device fails again")
            << SoundState::NoAudioDevice << SoundState::Ok << true << Next::Restore;
        // A free device would not make a bad SoundFont load, so the running sound is not
        // interrupted for it.
        QTest::newRow("bad SoundFont")
            << SoundState::NoSoundFont << SoundState::Ok << false << Next::KeepCurrent;
        // With no sound running there is no device to free, so the failure stands after one try.
        QTest::newRow("nothing sounded before")
            << SoundState::NoAudioDevice << SoundState::NoAudioDevice << false << Next::KeepCurrent;
        QTest::newRow("nothing started yet")
            << SoundState::NoSoundFont << SoundState::Starting << false << Next::KeepCurrent;
    }
    void afterTry() {
        QFETCH(SoundState, tried);
        QFETCH(SoundState, current);
        QFETCH(bool, released);
        QFETCH(SoundSetup::Next, next);
        QCOMPARE(SoundSetup::AfterTry(tried, current, released), next);
    }

    void startOptions_data() {
        QTest::addColumn<QString>("soundFont");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("periodSize");
        QTest::addColumn<QByteArray>("fontVariable");
        QTest::addColumn<QByteArray>("driverVariable");
        QTest::addColumn<QString>("expectedFont");
        QTest::addColumn<QString>("expectedDriver");
        QTest::addColumn<int>("expectedPeriod");
        QTest::newRow("nothing saved") << ""
                                       << "" << 0 << QByteArray() << QByteArray() << ""
                                       << "" << 0;
        QTest::newRow("the saved choice") << kSoundFont << "alsa" << 512 << QByteArray()
                                          << QByteArray() << kSoundFont << "alsa" << 512;
        // Both saved names are left empty so that the variables can decide later; their values are
        // not copied into the options. The buffer has no variable and keeps the saved 512.
        QTest::newRow("the variables win")
            << kSoundFont << "alsa" << 512 << QByteArray("/x.sf2") << QByteArray("jack") << ""
            << "" << 512;
        // A run must start even when the saved file has been deleted, so it falls back to the
        // automatic choice and not to an error.
        QTest::newRow("a SoundFont gone since") << dir_.filePath(QStringLiteral("gone.sf2")) << ""
                                                << 0 << QByteArray() << QByteArray() << ""
                                                << "" << 0;
        QTest::newRow("a driver this FluidSynth lacks")
            << ""
            << "pipewire" << 0 << QByteArray() << QByteArray() << ""
            << "" << 0;
        // The file driver writes a WAV file where the program was started: never by default.
        QTest::newRow("a driver no desktop uses")
            << ""
            << "file" << 0 << QByteArray() << QByteArray() << ""
            << "" << 0;
        // 100000 is above the limit of 8192, so the saved number is dropped for 0, the default.
        QTest::newRow("a buffer out of range") << ""
                                               << "" << 100000 << QByteArray() << QByteArray() << ""
                                               << "" << 0;
    }
    void startOptions() {
        QFETCH(QString, soundFont);
        QFETCH(QString, driver);
        QFETCH(int, periodSize);
        QFETCH(QByteArray, fontVariable);
        QFETCH(QByteArray, driverVariable);
        QFETCH(QString, expectedFont);
        QFETCH(QString, expectedDriver);
        QFETCH(int, expectedPeriod);
        if (!QFile::exists(kSoundFont)) {
            QSKIP("timgm6mb-soundfont is not installed");
        }
        // Must be set before StartOptions() is called, and both are put back at the end of each
        // row, even when a check fails and returns early.
        ScopedVariable font("KORRINMUSIC_SOUNDFONT", fontVariable);
        ScopedVariable chosenDriver("KORRINMUSIC_AUDIO_DRIVER", driverVariable);
        const korrin::SoundOptions options =
            SoundChoice::StartOptions({soundFont, driver, periodSize}, kDrivers);
        QCOMPARE(QString::fromStdString(options.soundFont), expectedFont);
        QCOMPARE(QString::fromStdString(options.audioDriver), expectedDriver);
        QCOMPARE(options.periodSize, expectedPeriod);
    }

    void settings_keepTheChoiceAndTheLanguage() {
        {
            // In a block of its own, so the values read afterwards come from the store and not
            // from this object.
            korrin::EditorSettings settings;
            // Expects that nothing is saved yet, which is why the test clears the settings at its
            // end.
            QCOMPARE(settings.Language(), QStringLiteral("ja"));
            SoundChoice{kSoundFont, QStringLiteral("alsa"), 1024}.Save(settings);
            settings.SetLanguage(QStringLiteral("en"));
        }
        korrin::EditorSettings settings;
        QCOMPARE(SoundChoice::Saved(settings), (SoundChoice{kSoundFont, "alsa", 1024}));
        QCOMPARE(settings.Language(), QStringLiteral("en"));
        // Reads the keys directly: renaming one would still pass the round trip above but lose the
        // choices users have already saved.
        QSettings raw;
        QCOMPARE(raw.value("sound/soundFont").toString(), kSoundFont);
        QCOMPARE(raw.value("sound/driver").toString(), QStringLiteral("alsa"));
        QCOMPARE(raw.value("sound/periodSize").toInt(), 1024);
        QCOMPARE(raw.value("ui/language").toString(), QStringLiteral("en"));
        // Hand-edited values read as the defaults.
        raw.setValue("ui/language", "fr");
        raw.setValue("sound/periodSize", "many");
        // "fr" is no language the editor has and "many" is no number, so both read as if nothing
        // had been saved.
        QCOMPARE(korrin::EditorSettings().Language(), QStringLiteral("ja"));
        QCOMPARE(korrin::EditorSettings().PeriodSize(), 0);
        // Leaves the store empty, so the next run finds the defaults again.
        raw.clear();
    }
};

// Provides the application object whose event loop the waits in these tests run, and without which
// no result from the worker would be delivered.
QTEST_MAIN(SoundChoiceTest)
#include "SoundChoiceTest.moc"
