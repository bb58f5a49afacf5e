#pragma once

#include <QString>
#include <QStringList>

namespace korrin {

// A file type as the open-file dialogs filter by it.
struct FileType {
    QString name;
    QStringList extensions;
    QString macType;
    QString macCreator;

    // "mid (*.mid)", the form QFileDialog expects.
    QString DialogFilter() const;
};

// The set of file types the program opens: Standard MIDI Files, which go through the import,
// and melody files (.kmus) and plain text files, which are opened.
class FileTypes1 {
public:
    const FileType pMid{
        QStringLiteral("mid"), {QStringLiteral(".mid")}, QStringLiteral("midi"), QString()};

    // The member with this name (compared without regard to case), or nullptr.
    const FileType* ByName(const QString& name) const;
    // The filter of the MIDI open-file dialogs: pMid's ".mid" and the ".midi" other systems
    // write, each also in capitals, which case-sensitive native dialogs would otherwise hide.
    QString MidiOpenFilter() const;
    // The filters of the melody open and save dialogs, the first entry chosen at first.
    static QStringList MelodyOpenFilters();
    static QStringList MelodySaveFilters();

    // A Standard MIDI File by its first bytes ("MThd") or by its extension (.mid, .midi, .smf,
    // .kar, any case); the import tells what is wrong with a broken one.
    static bool IsMidiFile(const QString& file);
};

} // namespace korrin
