#include "editor/ComputerKeyboardPiano.h"

#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <array>
#include <utility>

namespace korrin {
namespace {

// Semitones above the octave's C, laid out as on a piano: the home row plays the white keys,
// the row above the black ones between them.
constexpr std::array<std::pair<int, int>, 18> kKeySemitones = {{
    {Qt::Key_A, 0},
    {Qt::Key_W, 1},
    {Qt::Key_S, 2},
    {Qt::Key_E, 3},
    {Qt::Key_D, 4},
    {Qt::Key_F, 5},
    {Qt::Key_T, 6},
    {Qt::Key_G, 7},
    {Qt::Key_Y, 8},
    {Qt::Key_H, 9},
    {Qt::Key_U, 10},
    {Qt::Key_J, 11},
    {Qt::Key_K, 12},
    {Qt::Key_O, 13},
    {Qt::Key_L, 14},
    {Qt::Key_P, 15},
    {Qt::Key_Semicolon, 16},
    {Qt::Key_Apostrophe, 17},
}};
constexpr int kLowestKeyboardNote = 21;
constexpr int kHighestKeyboardNote = 108;
// "O4C" plays MIDI 60.
constexpr int kSemitonesBelowOctaveZero = 12;

int SemitoneOfKey(int key) {
    for (const auto& [code, semitone] : kKeySemitones) {
        if (code == key) {
            return semitone;
        }
    }
    return -1;
}

bool IsOctaveKey(int key) {
    return key == Qt::Key_Z || key == Qt::Key_X;
}

} // namespace

ComputerKeyboardPiano::ComputerKeyboardPiano(QObject* parent) : QObject(parent) {}

void ComputerKeyboardPiano::setOn(bool on) {
    if (!on) {
        ReleaseAll();
    }
    on_ = on;
}

int ComputerKeyboardPiano::NoteOfKey(int key) const {
    const int semitone = SemitoneOfKey(key);
    if (semitone < 0) {
        return -1;
    }
    const int note = kSemitonesBelowOctaveZero + 12 * octave_ + semitone;
    return note >= kLowestKeyboardNote && note <= kHighestKeyboardNote ? note : -1;
}

void ComputerKeyboardPiano::ReleaseAll() {
    const std::map<int, Held> held = std::exchange(held_, {});
    for (const auto& [key, note] : held) {
        emit NoteCut(note.note);
    }
}

bool ComputerKeyboardPiano::TakeKeyEvent(const QKeyEvent& event) {
    constexpr Qt::KeyboardModifiers kCommandKeys =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const int key = event.key();
    const bool command = (event.modifiers() & kCommandKeys) != 0;
    const bool pianoKey =
        held_.contains(key) || (!command && (IsOctaveKey(key) || SemitoneOfKey(key) >= 0));
    if (!on_ || !pianoKey) {
        return false;
    }
    // A held key repeats as pairs of release and press; the note sounds on untouched.
    if (event.isAutoRepeat()) {
        return true;
    }
    if (event.type() == QEvent::KeyPress) {
        Press(key);
    } else {
        Release(key);
    }
    return true;
}

void ComputerKeyboardPiano::Press(int key) {
    if (IsOctaveKey(key)) {
        StepOctave(key == Qt::Key_X ? 1 : -1);
        return;
    }
    // A key whose note lies off the drawn keyboard plays nothing, and types nothing either.
    if (held_.contains(key) || NoteOfKey(key) < 0) {
        return;
    }
    Held held{NoteOfKey(key), {}};
    held.since.start();
    held_[key] = held;
    emit NotePressed(held.note);
}

void ComputerKeyboardPiano::Release(int key) {
    const auto found = held_.find(key);
    if (found == held_.end()) {
        return;
    }
    const Held held = found->second;
    held_.erase(found);
    emit NoteReleased(held.note, static_cast<double>(held.since.nsecsElapsed()) / 1e6);
}

void ComputerKeyboardPiano::StepOctave(int step) {
    const int octave = std::clamp(octave_ + step, kLowestOctave, kHighestOctave);
    if (octave != octave_) {
        octave_ = octave;
        emit OctaveChanged(octave_);
    }
}

bool ComputerKeyboardPiano::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return TakeKeyEvent(static_cast<const QKeyEvent&>(*event));
    case QEvent::FocusOut:
        // Keys that go up elsewhere never come back here.
        ReleaseAll();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korrin
