#pragma once

#include <QCoreApplication>

namespace korrin {

class MusicStringField;

// The Edit menu's transpose commands on the music-string field: the notes of the selection,
// or of the whole text when nothing is selected, move by semitones in one undo step, and the
// selection then covers what was rewritten. Notes that would leave MIDI 0-127 stay, and the
// user is told.
class FieldTransposer {
    Q_DECLARE_TR_FUNCTIONS(FieldTransposer)
public:
    static void Transpose(MusicStringField& field, int semitones);
};

} // namespace korrin
