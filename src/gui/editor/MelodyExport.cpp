#include "editor/MelodyExport.h"

#include "app/MessageBoxes.h"
#include "editor/ExportMessages.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/WavExportJob.h"
#include "io/AtomicFile.h"
#include "music/LeadingNumber.h"
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"
#include "smf/SmfWriter.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace korrin {

MelodyExport::PathChooser& MelodyExport::Chooser() {
    static PathChooser chooser = &MelodyExport::SaveDialog;
    return chooser;
}

QString MelodyExport::SaveDialog(QWidget* parent, Kind kind) {
    const bool midi = kind == Kind::Midi;
    QFileDialog dialog(parent, midi ? tr("MIDIファイルに書き出す") : tr("WAVファイルに書き出す"));
    dialog.setObjectName(QStringLiteral("ExportSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(midi ? tr("MIDIファイル (*.mid)") : tr("WAVファイル (*.wav)"));
    // The dialog adds it before it checks for an existing file, so its confirmation covers the
    // name that is really written.
    dialog.setDefaultSuffix(midi ? QStringLiteral("mid") : QStringLiteral("wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

// As Play takes it: the speed field's leading number, or the previous speed when that is
// no speed.
float MelodyExport::ExportSpeed(MusicWindow& window) {
    const auto typed = static_cast<float>(LeadingNumber(window.NoteSpeed->text().toStdString()));
    return typed > 0.0f ? typed : window.kestoNotePlayer.Speed();
}

void MelodyExport::ExportMidi(MusicWindow& window) {
    const QString file = Chooser()(&window, Kind::Midi);
    if (file.isEmpty()) {
        return;
    }
    MusicBox box;
    box.ParseLine(window.EditField2->toPlainText().toStdString());
    const SmfWriter::Result smf = SmfWriter::WriteMelody(
        box, ExportSpeed(window), window.kestoNotePlayer.Instrument(), kTrackName);
    try {
        AtomicFile::Write(file.toStdString(), smf.bytes);
    } catch (const FileWriteError& error) {
        MessageBoxes::Current().Warn(&window, tr("MIDIファイルに書き出す"),
                                     ExportMessages::WriteFailed(file, error.what()));
        return;
    }
    if (smf.skippedNotes > 0) {
        MessageBoxes::Current().Warn(&window, tr("MIDIファイルに書き出す"),
                                     ExportMessages::NotesLeftOut(smf.skippedNotes));
    }
}

WavExportJob* MelodyExport::ExportWav(MusicWindow& window) {
    const QString file = Chooser()(&window, Kind::Wav);
    if (file.isEmpty()) {
        return nullptr;
    }
    MusicBox box;
    box.ParseLine(window.EditField2->toPlainText().toStdString());
    auto* job = new WavExportJob(&window, NoteArrays{box.Pitch(), box.Velocity(), box.Duration()},
                                 ExportSpeed(window), window.kestoNotePlayer.Instrument(), file);
    QObject::connect(job, &WavExportJob::Finished, &window,
                     [&window](WavExportJob::Outcome, const QString& message) {
                         if (!message.isEmpty()) {
                             MessageBoxes::Current().Warn(&window, tr("WAVファイルに書き出す"),
                                                          message);
                         }
                     });
    job->Start();
    return job;
}

} // namespace korrin
