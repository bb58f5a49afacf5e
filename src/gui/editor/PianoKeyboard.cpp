#include "editor/PianoKeyboard.h"

#include "music/NotePlayer.h"

#include <QMouseEvent>
#include <QPainter>
#include <array>
#include <chrono>

namespace korrin {
namespace {

constexpr int kDarkestWhiteRed = 200;
constexpr std::array<int, 7> kWhiteKeySemitones = {0, 2, 4, 5, 7, 9, 11};
// The picture's keys: A0 (MIDI 21) to C8 (108), white keys from the left edge.
constexpr int kLowestShownNote = 21;
constexpr int kHighestShownNote = 108;
// Per semitone above A: the white key (counted from A) it is, or the one it sits right of.
constexpr std::array<int, 12> kWhiteKeyFromA = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
constexpr std::array<bool, 12> kBlackFromA = {false, true,  false, false, true,  false,
                                              true,  false, false, true,  false, true};
// The keys fill the upper 79 % of the picture; the key slip lies below them.
constexpr int kKeyFrontPercent = 79;
const QColor kLitKeyColour(255, 140, 0, 150);

// Microseconds on a steady clock, as the held time is measured in.
double MicrosecondsNow() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PianoKeyboard::PianoKeyboard(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PianoKeyboard::setPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void PianoKeyboard::Open() {
    const int newWidth = (width() / kWhiteKeys) * kWhiteKeys + 1;
    const int newHeight = newWidth / 6 + 1;
    resize(newWidth, newHeight);
    keyWidth = newWidth / kWhiteKeys;
    blackKeyWidth = static_cast<int>(keyWidth * 0.75);
    blackKeyHeight = static_cast<int>(newHeight * 0.64);
    emit Opened();
}

bool PianoKeyboard::IsBlackKeyPixel(int x, int y) const {
    if (!picture_.valid(x, y)) {
        return false;
    }
    return qRed(picture_.pixel(x, y)) <= kDarkestWhiteRed;
}

int PianoKeyboard::KeyNumberAt(int x, int y) const {
    const int w = keyWidth;
    if (w <= 0 || x <= 2 * w) {
        return kFirstKey;
    }
    if (x > width() - w) {
        return kLastKey;
    }
    const int t = x - 2 * w;
    // A column on the border of two white keys belongs to the left key.
    const int j = (t + w - 1) / w;
    const int group = (j - 1) / 7;
    const int position = (j - 1) % 7;
    int key = kFirstKey + 12 * group + kWhiteKeySemitones[static_cast<std::size_t>(position)];
    if (y <= blackKeyHeight && IsBlackKeyPixel(x, y)) {
        const int column = t - (j - 1) * w;
        key += column > w / 2.0 ? 1 : -1;
    }
    return key;
}

void PianoKeyboard::MouseDown(int x, int y) {
    note = KeyNumberAt(x, y);
    mDuration = MicrosecondsNow();
    heldNote_ = SoundingNote(note);
    update();
    if (target != nullptr) {
        target->PlayNote(SoundingNote(note), kVelocity);
    }
}

void PianoKeyboard::setPlaybackNote(int midiNote) {
    if (midiNote != playbackNote_) {
        playbackNote_ = midiNote;
        update();
    }
}

std::vector<int> PianoKeyboard::litNotes() const {
    std::vector<int> lit;
    for (const int midiNote : {playbackNote_, heldNote_}) {
        if (!KeyArea(midiNote).isEmpty()) {
            lit.push_back(midiNote);
        }
    }
    return lit;
}

QRect PianoKeyboard::KeyArea(int midiNote) const {
    if (midiNote < kLowestShownNote || midiNote > kHighestShownNote || keyWidth <= 0) {
        return {};
    }
    const int fromA0 = midiNote - kLowestShownNote;
    const auto semitone = static_cast<std::size_t>(fromA0 % 12);
    const int whiteKey = 7 * (fromA0 / 12) + kWhiteKeyFromA[semitone];
    if (kBlackFromA[semitone]) {
        // Centred on the border to the right of its white key.
        const int border = (whiteKey + 1) * keyWidth;
        return QRect(border - blackKeyWidth / 2, 0, blackKeyWidth, blackKeyHeight + 1);
    }
    return QRect(whiteKey * keyWidth + 1, 0, keyWidth - 1, height() * kKeyFrontPercent / 100);
}

void PianoKeyboard::PaintLitKey(QPainter& painter, int midiNote) const {
    const QRect area = KeyArea(midiNote);
    if (area.isEmpty()) {
        return;
    }
    painter.fillRect(area, kLitKeyColour);
    if (area.height() <= blackKeyHeight + 1) {
        return;
    }
    // A white key's colour must not tint the black keys that lie over its edges.
    for (const int neighbour : {midiNote - 1, midiNote + 1}) {
        const QRect black = KeyArea(neighbour);
        if (!black.isEmpty() && black.height() <= blackKeyHeight + 1 &&
            neighbour != playbackNote_ && neighbour != heldNote_) {
            painter.drawImage(black, picture_, black);
        }
    }
}

void PianoKeyboard::MouseUp() {
    heldNote_ = -1;
    update();
    if (target != nullptr) {
        target->PlayNote(SoundingNote(note), 0);
    }
    emit WhatsNote(note + kReportOffset, (MicrosecondsNow() - mDuration) / 1000.0);
}

void PianoKeyboard::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // One key at a time: a second button while one is held changes nothing.
    if (pressedButton_ != Qt::NoButton) {
        return;
    }
    pressedButton_ = event->button();
    const QPoint at = event->position().toPoint();
    MouseDown(at.x(), at.y());
}

void PianoKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != pressedButton_) {
        return;
    }
    pressedButton_ = Qt::NoButton;
    MouseUp();
}

void PianoKeyboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(214, 212, 208));
    painter.drawImage(0, 0, picture_);
    for (const int midiNote : litNotes()) {
        PaintLitKey(painter, midiNote);
    }
}

} // namespace korrin
