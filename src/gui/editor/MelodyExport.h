#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace korrin {

class MusicWindow;
class WavExportJob;

// The File menu's export commands: the editor's melody, at its playback speed and on its
// instrument, as a Standard MIDI File or as a WAV file that sounds like its playback.
class MelodyExport {
    Q_DECLARE_TR_FUNCTIONS(MelodyExport)
public:
    enum class Kind { Midi, Wav };
    static constexpr std::string_view kTrackName = "KorrinMusic";

    // Asks where to save; an empty result means the user changed their mind. Tests replace it
    // to answer without a dialog.
    using PathChooser = std::function<QString(QWidget* parent, Kind kind)>;
    static PathChooser& Chooser();
    // The save dialog: one file type, its extension added when missing, and the dialog's own
    // confirmation before an existing file is replaced.
    static QString SaveDialog(QWidget* parent, Kind kind);

    // Writes the file (atomically) or tells the user why not. A melody longer than a day is
    // refused before a file is asked for.
    static void ExportMidi(MusicWindow& window);
    // Starts the render with its progress dialog; nullptr when no file was chosen or the
    // melody is too long. It renders with `soundFont` (the one playback uses), or with the one
    // the search finds when that is empty.
    static WavExportJob* ExportWav(MusicWindow& window, const std::string& soundFont = {});

private:
    static float ExportSpeed(MusicWindow& window);
};

} // namespace korrin
