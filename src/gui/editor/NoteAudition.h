#pragma once

#include <QObject>
#include <QTimer>

namespace korrin {

class NotePlayer;
class PianoKeyboard;

// Sounds one note of the melody for a moment and lights its key, as the caret steps onto it.
class NoteAudition : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongestMs = 500;
    static constexpr int kVelocity = 100;

    NoteAudition(NotePlayer& player, PianoKeyboard& keyboard, QObject* parent = nullptr);
    ~NoteAudition() override;

    // Ends the note still sounding, then sounds `note` for `ms` (at most kLongestMs).
    void Sound(int note, int ms);
    // Ends the note now (its time is up, or something else is about to sound).
    void End();

    // The note sounding (-1: none) and the milliseconds it was given.
    int note() const { return note_; }
    int soundingMs() const { return timer_.interval(); }

private:
    NotePlayer& player_;
    PianoKeyboard& keyboard_;
    QTimer timer_;
    int note_ = -1;
};

} // namespace korrin
