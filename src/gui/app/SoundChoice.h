#pragma once

#include "sound/SoundOptions.h"
#include "sound/SoundStatus.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace korrin {

class EditorSettings;

// The sound a user chose in the settings dialog, and the rules that judge it before the
// synthesizer is restarted with it: which SoundFont, which audio driver, how large a buffer.
struct SoundChoice {
    Q_DECLARE_TR_FUNCTIONS(SoundChoice)

public:
    QString soundFont;  // "": the first SoundFont the search finds
    QString driver;     // "": automatic (pulseaudio, then alsa)
    int periodSize = 0; // frames per audio period; 0: the engine's default

    static SoundChoice Saved(const EditorSettings& settings);
    void Save(EditorSettings& settings) const;
    // The choice the options stand for (what the running synthesizer was started with).
    static SoundChoice Of(const SoundOptions& options);
    // `base` with this choice's SoundFont, driver and buffer; its other options kept.
    SoundOptions ApplyTo(SoundOptions base) const;

    // Why the synthesizer cannot start with this choice, in a sentence for the user; empty
    // when nothing is wrong with it that can be seen before trying. `drivers` are those this
    // FluidSynth has (AudioDriverList).
    QString Problem(const QStringList& drivers) const;

    // What the user is told when the synthesizer would not start with this choice (`tried` is
    // the status of that try) and the previous sound was kept.
    QString FailureText(const SoundStatus& tried) const;

    // The options a run starts with: the saved choice, except that KORRINMUSIC_SOUNDFONT and
    // KORRINMUSIC_AUDIO_DRIVER, when set, keep their priority, and that a saved SoundFont gone
    // since, a driver this FluidSynth lacks or a buffer out of range falls back to the default.
    static SoundOptions StartOptions(const SoundChoice& saved, const QStringList& drivers);

    // The drivers the dialog offers besides automatic: those of PulseAudio, PipeWire, ALSA
    // and JACK that `available` holds, in that order.
    static QStringList OfferedDrivers(const QStringList& available);
    // How a driver is named for the user ("PulseAudio" for "pulseaudio").
    static QString DriverLabel(const QString& driver);
    // The delay the audio buffer adds: periods x frames / rate, as "約 11.6 ms".
    static double LatencyMs(int periodSize, double sampleRate);
    static QString LatencyText(int periodSize, double sampleRate);

    bool operator==(const SoundChoice& other) const = default;
};

} // namespace korrin
