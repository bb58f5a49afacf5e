#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <map>

class QKeyEvent;

namespace korrin {

// Two rows of letter keys played as piano keys: A W S E D F T G Y H U J K O L P ; ' from C up
// to the F an octave and a half above, Z and X one octave down and up. While off, or with
// Ctrl, Alt or Meta held, every key is left to ordinary typing. Installed as an event filter
// on the widgets that take the typing.
class ComputerKeyboardPiano : public QObject {
    Q_OBJECT
public:
    // Octaves as the parser numbers them: octave 4 puts A on middle C.
    static constexpr int kLowestOctave = 0;
    static constexpr int kHighestOctave = 7;
    static constexpr int kStartOctave = 4;

    explicit ComputerKeyboardPiano(QObject* parent = nullptr);

    bool isOn() const { return on_; }
    // Turning it off ends the notes still held.
    void setOn(bool on);
    int octave() const { return octave_; }
    // The MIDI note `key` (a Qt key code) plays now, or -1 for a key that is no piano key or
    // would play off the drawn keyboard.
    int NoteOfKey(int key) const;
    // Ends every held note, as if its key went up, without writing anything.
    void ReleaseAll();

    // Takes a key press or release; true when it was a piano key (and so no typing).
    bool TakeKeyEvent(const QKeyEvent& event);

signals:
    void NotePressed(int note);
    // The key went up: the note it played and how long it was held.
    void NoteReleased(int note, double heldMs);
    // Held notes that end with no key going up (focus lost, turned off).
    void NoteCut(int note);
    void OctaveChanged(int octave);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        int note = 0;
        QElapsedTimer since;
    };
    void Press(int key);
    void Release(int key);
    void StepOctave(int step);

    bool on_ = false;
    int octave_ = kStartOctave;
    std::map<int, Held> held_; // by key code
};

} // namespace korrin
