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
    if (target != nullptr) {
        target->PlayNote(SoundingNote(note), kVelocity);
    }
}

void PianoKeyboard::MouseUp() {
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
}

} // namespace korrin
