/*
 * Turns the text of the editor's music field into a MIDI or WAV file. Both exports keep the same
 * order: check the length, ask the path chooser, remember the folder, then write. The MIDI export
 * goes over one copy of the text twice, first to measure and then to stream, and is done when it
 * returns. The WAV export parses the text into note arrays and hands them to a job that reports
 * its end by a signal.
 */
#include "editor/MelodyExport.h"

#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "editor/ExportMessages.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/WavExportJob.h"
#include "io/AtomicFile.h"
#include "music/LeadingNumber.h"
#include "music/MelodyLength.h"
#include "music/MusicBox.h"
#include "music/PlaybackCursor.h"
#include "smf/SmfWriter.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <stdexcept>

namespace korrin {

// The static is built on the first call and handed out by reference, so assigning to the result
// changes the chooser for both exports until it is assigned again.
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
    const QString folder = EditorSettings().LastFolder(EditorSettings::Folder::Export);
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

// As Play takes it: the speed field's leading number, or the previous speed when that is
// no speed.
float MelodyExport::ExportSpeed(MusicWindow& window) {
    // NaN fails the `> 0` test as well, so it also falls back to the player's speed.
    const auto typed = static_cast<float>(LeadingNumber(window.NoteSpeed->text().toStdString()));
    return typed > 0.0f ? typed : window.kestoNotePlayer.Speed();
}

// The file is streamed from the text as the command line's export does, so a long melody
// needs no note arrays and no whole file in memory.
void MelodyExport::ExportMidi(MusicWindow& window) {
    const std::string text = window.EditField2->toPlainText().toStdString();
    const float speed = ExportSpeed(window);
    const int instrument = window.kestoNotePlayer.Instrument();
    SmfWriter::Measured measured;
    // A melody too long to measure is given a length 1 ms above the limit, so the one test below
    // refuses it like any other.
    try {
        measured = SmfWriter::MeasureMelody(text, speed, instrument, kTrackName);
    } catch (const std::length_error&) {
        measured.lengthMs = MelodyLength::kMaxExportMs + 1.0;
    }
    if (measured.lengthMs > MelodyLength::kMaxExportMs) {
        MessageBoxes::Current().Warn(&window, tr("MIDIファイルに書き出す"),
                                     ExportMessages::TooLong());
        return;
    }
    const QString file = Chooser()(&window, Kind::Midi);
    if (file.isEmpty()) {
        return;
    }
    EditorSettings().RememberFolderOf(EditorSettings::Folder::Export, file);
    try {
        AtomicFile out(file.toStdString());
        // Text, speed, instrument and track name must be the ones given to MeasureMelody, because
        // `measured` describes exactly that output. The text was copied before the dialog opened,
        // so both passes read the same string.
        SmfWriter::StreamMelody(text, speed, instrument, kTrackName, measured,
                                [&out](std::string_view piece) { out.Append(piece); });
        // Reached only after the last piece was appended; an exception while streaming skips it.
        out.Commit();
    } catch (const FileWriteError& error) {
        MessageBoxes::Current().Warn(&window, tr("MIDIファイルに書き出す"),
                                     ExportMessages::WriteFailed(file, error.what()));
        return;
    }
    // By now the file is written, so this warning tells of an incomplete melody and not of a
    // failed export.
    if (measured.skippedNotes > 0) {
        MessageBoxes::Current().Warn(&window, tr("MIDIファイルに書き出す"),
                                     ExportMessages::NotesLeftOut(measured.skippedNotes));
    }
}

WavExportJob* MelodyExport::ExportWav(MusicWindow& window, const std::string& soundFont) {
    MusicBox box;
    box.ParseLine(window.EditField2->toPlainText().toStdString());
    NoteArrays notes{box.Pitch(), box.Velocity(), box.Duration()};
    const float speed = ExportSpeed(window);
    // The tail rendered after the last note counts towards the limit too. The length has to be
    // taken here, before `notes` is moved into the job.
    if (MelodyLength::Of(notes, speed) + WavExportJob::kTailMs > MelodyLength::kMaxExportMs) {
        MessageBoxes::Current().Warn(&window, tr("WAVファイルに書き出す"),
                                     ExportMessages::TooLong());
        return nullptr;
    }
    const QString file = Chooser()(&window, Kind::Wav);
    if (file.isEmpty()) {
        return nullptr;
    }
    EditorSettings().RememberFolderOf(EditorSettings::Folder::Export, file);
    auto* job = new WavExportJob(&window, std::move(notes), speed,
                                 window.kestoNotePlayer.Instrument(), file, soundFont);
    // Connected before Start, so even an early end is heard. With the window as context Qt drops
    // the connection when the window is destroyed, which keeps the captured reference valid
    // whenever the lambda runs.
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
