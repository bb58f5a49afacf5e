#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

class QPainter;

namespace korrin {

class NotePlayer;

// A drawn piano keyboard of 52 white keys (A0 to C8). A press sounds the key on `target` until
// the release, which reports the note and how long it was held. Black keys are told from white
// ones by the picture's colour under the pointer.
class PianoKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWhiteKeys = 52;
    static constexpr int kFirstKey = 21;
    static constexpr int kLastKey = 105;
    // The key number runs three semitones below the key's MIDI note; see SoundingNote().
    static constexpr int kReportOffset = 3;
    static constexpr std::int32_t kVelocity = 100;

    explicit PianoKeyboard(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    // Sizes the keyboard to whole keys, then raises Opened.
    void Open();
    // The key number for a press at (x, y), in pixels from the top-left corner.
    int KeyNumberAt(int x, int y) const;
    // The MIDI note a key number sounds: the key's own note, the one WhatsNote reports.
    static int SoundingNote(int keyNumber) { return keyNumber + kReportOffset; }

    void MouseDown(int x, int y);
    void MouseUp();

    // Lights the key of the MIDI note a playback sounds (-1: none). Lit keys are drawn over
    // the picture; hit testing keeps reading the picture itself.
    void setPlaybackNote(int midiNote);
    // The MIDI notes lit now: the playback's, and the one held with the mouse.
    std::vector<int> litNotes() const;
    // Where the key of a MIDI note is drawn; empty for notes the keyboard does not show.
    QRect KeyArea(int midiNote) const;

    int keyWidth = 0;
    NotePlayer* target = nullptr;
    int blackKeyWidth = 0;
    int blackKeyHeight = 0;
    int note = 0;
    double mDuration = 0.0;

signals:
    void Opened();
    void WhatsNote(int note, double heldMs);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool IsBlackKeyPixel(int x, int y) const;
    void PaintLitKey(QPainter& painter, int midiNote) const;

    QImage picture_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    int playbackNote_ = -1;
    int heldNote_ = -1;
};

} // namespace korrin
