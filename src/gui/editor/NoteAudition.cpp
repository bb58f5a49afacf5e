/*
 * Sounds one note at a time and lights its key until a single-shot timer or an explicit End stops
 * both; a note_ of 0 or more means a note-off is still owed.
 */
#include "editor/NoteAudition.h"

#include "editor/PianoKeyboard.h"
#include "music/NotePlayer.h"

#include <algorithm>

namespace korrin {

NoteAudition::NoteAudition(NotePlayer& player, PianoKeyboard& keyboard, QObject* parent)
    : QObject(parent), player_(player), keyboard_(keyboard) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NoteAudition::End);
}

NoteAudition::~NoteAudition() {
    // No note is left sounding after the window goes.
    if (note_ >= 0) {
        player_.PlayNote(note_, 0);
    }
}

void NoteAudition::Sound(int note, int ms) {
    // Comes before note_ is overwritten, or the earlier note would never get its note-off.
    End();
    note_ = note;
    player_.PlayNote(note_, kVelocity);
    keyboard_.setPlaybackNote(note_);
    // A request of 800 ms is cut to 500, a negative one to 0.
    timer_.start(std::clamp(ms, 0, kLongestMs));
}

void NoteAudition::End() {
    timer_.stop();
    if (note_ < 0) {
        return;
    }
    player_.PlayNote(note_, 0);
    keyboard_.setPlaybackNote(-1);
    note_ = -1;
}

} // namespace korrin
