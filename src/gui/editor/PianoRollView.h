#pragma once

#include "editor/PianoRollModel.h"

#include <QAbstractScrollArea>
#include <QPointF>
#include <cstddef>
#include <optional>

class QPainter;

namespace korrin {

// Draws a PianoRollModel: the keys of a piano down the left side (as the editor's keyboard
// draws them, turned upright), time to the right with a line at every bar, each note a bar of
// its length on its key's row. It paints only what is in view: the entries of the strip shown
// are found by binary search.
//
// The wheel works as in music programs: it scrolls up and down the keys, with Shift (or a
// sideways wheel) along the time, and with Ctrl it zooms the time around the pointer.
// A click on a note raises NoteClicked; a drag along the time raises TextDragged with the
// text of the entries it crosses.
class PianoRollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kKeysWidth = 44;
    // How far a press may move and still be a click.
    static constexpr int kClickSlop = 3;
    static constexpr double kZoomStep = 1.25;

    explicit PianoRollView(QWidget* parent = nullptr);

    PianoRollModel& model() { return model_; }
    const PianoRollModel& model() const { return model_; }
    // The model changed (a new parse, another speed or zoom): scroll bars and picture follow.
    void ModelChanged();

    // The note outlined as the one at the caret (0: none).
    void setCaretEntry(std::size_t entry);
    std::size_t caretEntry() const { return caretEntry_; }
    // The entry a playback sounds (0: none); the view scrolls to keep it in sight.
    void setPlayingEntry(std::size_t entry);
    std::size_t playingEntry() const { return playingEntry_; }

    // Zooms the time by `factor`, keeping the moment under viewport x `anchor` in place.
    void ZoomBy(double factor, double anchor);
    // Scrolls the least needed to show the entry (a rest: its time, at the current height).
    void EnsureVisible(std::size_t entry);

    // Where viewport point `point` lies in the model's coordinates, and back.
    QPointF ContentPoint(QPointF point) const;
    QPointF ViewportPoint(QPointF content) const;

    // Draws the model's area `content` (model coordinates) with the keys at its left into a
    // painter whose origin is the picture's top-left corner. `plain` leaves out the caret's
    // note and the playing one (for pictures of the melody).
    void Render(QPainter& painter, const QRectF& content, bool plain = false) const;

signals:
    void NoteClicked(std::size_t entry);
    void TextDragged(SourceRange text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Paints model area `content` with its left edge at painter x `left` (the keys lie left of
    // it) and its top at painter y 0.
    void PaintRows(QPainter& painter, const QRectF& content, double left) const;
    void PaintBars(QPainter& painter, const QRectF& content, double left) const;
    void PaintNotes(QPainter& painter, const QRectF& content, double left, bool plain) const;
    void PaintNote(QPainter& painter, const PianoRollModel::Note& note, double dx, double dy,
                   bool plain) const;
    void PaintKeys(QPainter& painter, const QRectF& content, bool plain) const;
    void PaintDrag(QPainter& painter) const;
    void UpdateScrollBars();
    double ViewWidth() const;

    PianoRollModel model_;
    std::size_t caretEntry_ = 0;
    std::size_t playingEntry_ = 0;
    std::optional<QPointF> pressAt_; // model coordinates
    bool dragging_ = false;
    double dragTo_ = 0;
};

} // namespace korrin
