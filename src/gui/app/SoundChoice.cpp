/*
 * Carries the three sound settings between the saved settings, the dialog and the synthesizer's
 * options, and words the messages about them. Saved and Save talk to EditorSettings, Of and
 * ApplyTo to SoundOptions. Problem judges a choice before a start is tried and FailureText
 * explains a try that failed; StartOptions is the lenient way in, which drops an unusable value
 * without a message. An empty string or a period size of 0 leaves the decision to the defaults.
 */
#include "app/SoundChoice.h"

#include "common/EditorSettings.h"

#include <QFile>
#include <QFileInfo>

namespace korrin {
namespace {

bool PeriodInRange(int frames) {
    return frames >= SoundOptions::kMinPeriodSize && frames <= SoundOptions::kMaxPeriodSize;
}

// SoundFont 2 and 3 files are RIFF files of form "sfbk".
bool HasSoundFontHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Twelve bytes hold "RIFF", a four-byte length and the form at offset 8. The size test rejects
    // a file that ends sooner.
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "sfbk";
}

bool EnvironmentNames(const char* variable) {
    // A variable set to an empty value counts as not set.
    return !qEnvironmentVariable(variable).isEmpty();
}

} // namespace

SoundChoice SoundChoice::Saved(const EditorSettings& settings) {
    return {settings.SoundFont(), settings.AudioDriver(), settings.PeriodSize()};
}

void SoundChoice::Save(EditorSettings& settings) const {
    settings.SetSound(soundFont, driver, periodSize);
}

SoundChoice SoundChoice::Of(const SoundOptions& options) {
    return {QString::fromStdString(options.soundFont), QString::fromStdString(options.audioDriver),
            options.periodSize};
}

SoundOptions SoundChoice::ApplyTo(SoundOptions base) const {
    base.soundFont = soundFont.toStdString();
    base.audioDriver = driver.toStdString();
    base.periodSize = periodSize;
    return base;
}

QString SoundChoice::Problem(const QStringList& drivers) const {
    // The tests go from mere existence to opening the file, so that the message names the first
    // real cause: a missing file is not reported as unreadable.
    if (!soundFont.isEmpty()) {
        const QFileInfo file(soundFont);
        if (!file.exists()) {
            return tr("SoundFontファイル「%1」が見つかりません。").arg(soundFont);
        }
        if (!file.isFile()) {
            return tr("「%1」はファイルではありません。SoundFontファイル（.sf2/.sf3）を選んで"
                      "ください。")
                .arg(soundFont);
        }
        if (!file.isReadable()) {
            return tr("SoundFontファイル「%1」を読む権限がありません。").arg(soundFont);
        }
        if (!HasSoundFontHeader(soundFont)) {
            return tr("「%1」はSoundFontファイル（.sf2/.sf3）ではありません。").arg(soundFont);
        }
    }
    if (!driver.isEmpty() && !drivers.contains(driver)) {
        return tr("このFluidSynthにはオーディオドライバー「%1」がありません。").arg(driver);
    }
    // 0 asks for the default and is let through before the range is tested.
    if (periodSize != 0 && !PeriodInRange(periodSize)) {
        return tr("バッファーサイズは%1から%2フレームの間で選んでください。")
            .arg(SoundOptions::kMinPeriodSize)
            .arg(SoundOptions::kMaxPeriodSize);
    }
    return QString();
}

QString SoundChoice::FailureText(const SoundStatus& tried) const {
    QString text;
    // Starting and Ok return at once, without the sentence about keeping the previous settings
    // that the failures get below.
    switch (tried.state) {
    case SoundState::Starting:
        return tr("音源の準備がまだ終わっていません。少し待ってから、もう一度お試しください。");
    case SoundState::Ok:
        return QString();
    case SoundState::NoSoundFont:
        text = tr("SoundFont「%1」を読み込めませんでした。")
                   .arg(soundFont.isEmpty() ? tr("（自動）") : soundFont);
        break;
    case SoundState::NoAudioDevice:
        text = tr("オーディオドライバー「%1」で音を出せませんでした。")
                   .arg(driver.isEmpty() ? tr("自動") : DriverLabel(driver));
        break;
    }
    text += tr("\n前の設定のまま続けます。");
    if (!tried.detail.empty()) {
        text += tr("\n\n詳細: %1").arg(QString::fromStdString(tried.detail));
    }
    return text;
}

SoundOptions SoundChoice::StartOptions(const SoundChoice& saved, const QStringList& drivers) {
    SoundOptions options;
    // An empty saved path is no file, so automatic leaves the default here too.
    if (!EnvironmentNames("KORRINMUSIC_SOUNDFONT") && QFileInfo(saved.soundFont).isFile()) {
        options.soundFont = saved.soundFont.toStdString();
    }
    // Only a desktop's driver: another (the file driver, say) was one chosen for the moment.
    if (!EnvironmentNames("KORRINMUSIC_AUDIO_DRIVER") &&
        OfferedDrivers(drivers).contains(saved.driver)) {
        options.audioDriver = saved.driver.toStdString();
    }
    if (PeriodInRange(saved.periodSize)) {
        options.periodSize = saved.periodSize;
    }
    return options;
}

QStringList SoundChoice::OfferedDrivers(const QStringList& available) {
    QStringList offered;
    // The order of this list decides, not that of the argument: "jack", "alsa" comes back as
    // "alsa", "jack".
    for (const char* driver : {"pulseaudio", "pipewire", "alsa", "jack"}) {
        if (available.contains(QLatin1String(driver))) {
            offered << QLatin1String(driver);
        }
    }
    return offered;
}

QString SoundChoice::DriverLabel(const QString& driver) {
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("pulseaudio"), QStringLiteral("PulseAudio")},
        {QStringLiteral("pipewire"), QStringLiteral("PipeWire")},
        {QStringLiteral("alsa"), QStringLiteral("ALSA")},
        {QStringLiteral("jack"), QStringLiteral("JACK")},
        {QStringLiteral("sdl2"), QStringLiteral("SDL2")},
        {QStringLiteral("oss"), QStringLiteral("OSS")},
    };
    for (const auto& [name, label] : labels) {
        if (name == driver) {
            return label;
        }
    }
    // A driver outside the table, such as "file", is shown by its own name.
    return driver;
}

double SoundChoice::LatencyMs(int periodSize, double sampleRate) {
    const int frames = periodSize > 0 ? periodSize : SoundOptions::kDefaultPeriodSize;
    // With 2 periods of 256 frames at 44100 Hz: 1000 x 2 x 256 / 44100 = 11.6 ms. The leading
    // 1000.0 keeps the whole product in floating point, and a rate of 0 gives 0 instead of a
    // division by zero.
    return sampleRate > 0.0 ? 1000.0 * SoundOptions::kPeriods * frames / sampleRate : 0.0;
}

QString SoundChoice::LatencyText(int periodSize, double sampleRate) {
    return tr("約 %1 ms").arg(LatencyMs(periodSize, sampleRate), 0, 'f', 1);
}

} // namespace korrin
