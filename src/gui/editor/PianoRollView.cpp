/*
 * Paints a piano roll from its model and turns mouse and wheel input into signals, scrolling or
 * zooming. The model keeps its geometry in content coordinates; the scroll bars hold the view's
 * offset, and ContentPoint() and ViewportPoint() convert between the two. Render() serves the
 * screen and exported pictures alike. A press is kept in content coordinates until a move or the
 * release decides whether it was a drag or a click. Whoever changes the model's size has to call
 * ModelChanged(), since the scroll ranges are computed from it.
 */
#include "editor/PianoRollView.h"

#include "editor/MusicStringField.h"
#include "editor/MusicStringReading.h"
#include "editor/PlaybackFollower.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace korrin {
namespace {

// Indexed by pitch % 12, counted from C: 61 % 12 = 1 is a black key, 64 % 12 = 4 a white one.
constexpr std::array<bool, 12> kBlack = {false, true,  false, true,  false, false,
                                         true,  false, true,  false, true,  false};
// The field's grey, a shade darker for the rows of black keys.
const QColor kWhiteRow(204, 204, 204);
const QColor kBlackRow(188, 188, 188);
const QColor kOctaveLine(150, 150, 150);
const QColor kBarLine(110, 110, 110);
const QColor kWhiteKey(250, 250, 250);
const QColor kBlackKey(40, 40, 40);
// As the editor's keyboard lights a key.
const QColor kLitKey(255, 140, 0, 150);
// Bar lines closer than this are thinned out.
constexpr double kMinBarSpacing = 24.0;
constexpr int kWheelStepRows = 3;
constexpr int kWheelStepPixels = 60;

// Needs a pitch of 0 or more; a negative remainder would become a huge index in the cast.
bool IsBlack(std::int32_t pitch) {
    return kBlack[static_cast<std::size_t>(pitch % 12)];
}

// Notes take the colour the field gives note letters' lengths; edited ones fade until the
// next parse.
QColor NoteFill(const PianoRollModel::Note& note, bool playing) {
    if (playing) {
        return PlaybackFollower::HighlightColour();
    }
    QColor fill = MusicStringReading::ColourOf(TextKind::Length);
    if (note.edited) {
        fill.setAlpha(90);
    }
    return fill;
}

// The field's wave under a mark, along the bottom of a note.
void PaintWave(QPainter& painter, const QRectF& rect) {
    QPainterPath wave;
    const double step = 2;
    const double base = rect.bottom() - 1;
    wave.moveTo(rect.left(), base);
    bool up = true;
    // Runs up to one step past the right edge and clamps x there, so the wave ends at the edge:
    // from 0 to 5 the points lie at 2, 4 and 5.
    for (double x = rect.left() + step; x <= rect.right() + step; x += step, up = !up) {
        wave.lineTo(std::min(x, rect.right()), up ? base - step : base);
    }
    QPen pen(MusicStringField::MarkColour());
    pen.setWidthF(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
}

// A note off the rows lies on the edge row with an arrow pointing where it really is.
void PaintEdgeArrow(QPainter& painter, const QRectF& rect, bool above) {
    const double size = std::max(3.0, rect.height() - 1);
    const double x = rect.left() + 1;
    const double tip = above ? rect.top() : rect.bottom();
    const double base = above ? tip + size : tip - size;
    const std::array<QPointF, 3> arrow = {QPointF(x, base), QPointF(x + size / 2, tip),
                                          QPointF(x + size, base)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(MusicStringField::MarkColour());
    painter.drawPolygon(arrow.data(), static_cast<int>(arrow.size()));
}

} // namespace

PianoRollView::PianoRollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setMouseTracking(false);
    // Qt does not clear the background with this set, so Render() has to fill the whole viewport;
    // PaintRows() and PaintKeys() each begin by filling their part.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(20);
    UpdateScrollBars();
}

// The explicit update is needed because the bars cause a repaint when their value moves, not when
// the notes change under them.
void PianoRollView::ModelChanged() {
    UpdateScrollBars();
    viewport()->update();
}

void PianoRollView::setCaretEntry(std::size_t entry) {
    if (entry != caretEntry_) {
        caretEntry_ = entry;
        viewport()->update();
    }
}

// An entry past the end is stored but not scrolled to. A repeated entry returns early, so
// scrolling away by hand lasts until a different entry is set.
void PianoRollView::setPlayingEntry(std::size_t entry) {
    if (entry == playingEntry_) {
        return;
    }
    playingEntry_ = entry;
    if (entry != 0 && entry <= model_.EntryCount()) {
        EnsureVisible(entry);
    }
    viewport()->update();
}

double PianoRollView::ViewWidth() const {
    return std::max(0, viewport()->width() - kKeysWidth);
}

void PianoRollView::UpdateScrollBars() {
    // Capped before the conversion, as casting a double beyond the range of int is undefined.
    // Content of 1000 pixels in a view of 600 scrolls from 0 to 400.
    const double width = std::min(std::ceil(model_.ContentWidth()), double{INT_MAX / 2});
    const auto view = static_cast<int>(ViewWidth());
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(width) - view));
    horizontalScrollBar()->setPageStep(std::max(1, view));
    const auto height = static_cast<int>(std::ceil(model_.ContentHeight()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(model_.rowHeight())));
}

QPointF PianoRollView::ContentPoint(QPointF point) const {
    // The keys are no part of the content, so their width comes off: viewport x 144 with the bar
    // at 300 is 144 - 44 + 300 = 400.
    return {point.x() - kKeysWidth + horizontalScrollBar()->value(),
            point.y() + verticalScrollBar()->value()};
}

QPointF PianoRollView::ViewportPoint(QPointF content) const {
    return {content.x() + kKeysWidth - horizontalScrollBar()->value(),
            content.y() - verticalScrollBar()->value()};
}

// Reads the moment under the anchor at the old zoom, then scrolls until its new x is as far from
// the left edge as before. An anchor over the keys counts as the left edge. The bars need their
// new range before setValue(), which clamps to the range in force.
void PianoRollView::ZoomBy(double factor, double anchor) {
    const double fromLeft = std::max(0.0, anchor - kKeysWidth);
    const double ms = model_.MsOfX(fromLeft + horizontalScrollBar()->value());
    model_.setPixelsPerSecond(model_.pixelsPerSecond() * factor);
    UpdateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(model_.XOfMs(ms) - fromLeft)));
    viewport()->update();
}

void PianoRollView::EnsureVisible(std::size_t entry) {
    if (entry == 0 || entry > model_.EntryCount()) {
        return;
    }
    const PianoRollModel::Note note = model_.NoteOf(entry);
    const double left = model_.XOfMs(note.startMs);
    const double view = ViewWidth();
    const int h = horizontalScrollBar()->value();
    // As music programs page along: the note comes in near the left, with what leads to it.
    const double right = std::min(model_.XOfMs(note.startMs + note.lengthMs), left + view * 3 / 4);
    // The right end is taken no further than three quarters of a view past the start, so that long
    // notes can pass. In a view of 800, a note from 2000 to 3000 is judged by 2600; if that is out
    // of sight, the bar goes to 1900. An eighth plus three quarters is less than a whole view, so
    // the note then counts as visible.
    if (left < h || right > h + view) {
        horizontalScrollBar()->setValue(static_cast<int>(left - view / 8));
    }
    if (note.rest) {
        return;
    }
    const int v = verticalScrollBar()->value();
    const double top = note.rect.y;
    if (top < v || top + note.rect.height > v + viewport()->height()) {
        verticalScrollBar()->setValue(static_cast<int>(top - viewport()->height() / 2.0));
    }
}

void PianoRollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The distances go unused: the keys must stay put while the notes move sideways, so everything is
// painted again from the bars' values instead of being shifted.
void PianoRollView::scrollContentsBy(int, int) {
    viewport()->update();
}

void PianoRollView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRectF content(horizontalScrollBar()->value(), verticalScrollBar()->value(), ViewWidth(),
                         viewport()->height());
    Render(painter, content);
    // Painted last so that the translucent band tints the notes, and kept out of Render() so that
    // exported pictures do not show it.
    PaintDrag(painter);
}

void PianoRollView::Render(QPainter& painter, const QRectF& content, bool plain) const {
    painter.save();
    // Without this clip, notes that begin left of the view would run into the strip of the keys,
    // which has its own clip below.
    painter.setClipRect(QRectF(kKeysWidth, 0, content.width(), content.height()));
    PaintRows(painter, content, kKeysWidth);
    PaintBars(painter, content, kKeysWidth);
    PaintNotes(painter, content, kKeysWidth, plain);
    painter.restore();
    painter.save();
    painter.setClipRect(QRectF(0, 0, kKeysWidth, content.height()));
    PaintKeys(painter, content, plain);
    painter.restore();
}

void PianoRollView::PaintRows(QPainter& painter, const QRectF& content, double left) const {
    const double row = model_.rowHeight();
    painter.fillRect(QRectF(left, 0, content.width(), content.height()), kWhiteRow);
    const std::int32_t top = model_.PitchAtY(content.top());
    const std::int32_t bottom = model_.PitchAtY(content.bottom());
    // Pitch falls as y grows, so the loop counts down from the top row; the white rows are already
    // filled in.
    for (std::int32_t pitch = top; pitch >= bottom; --pitch) {
        const double y = model_.YOfPitch(pitch) - content.top();
        if (IsBlack(pitch)) {
            painter.fillRect(QRectF(left, y, content.width(), row), kBlackRow);
        }
        if (pitch % 12 == 0) {
            painter.fillRect(QRectF(left, y + row - 1, content.width(), 1), kOctaveLine);
        }
    }
}

void PianoRollView::PaintBars(QPainter& painter, const QRectF& content, double left) const {
    QFont small = painter.font();
    small.setPixelSize(9);
    painter.setFont(small);
    painter.setPen(kBarLine);
    for (const PianoRollModel::Bar& bar :
         model_.BarsInX(content.left(), content.right(), kMinBarSpacing)) {
        const double x = left + bar.x - content.left();
        painter.fillRect(QRectF(x, 0, 1, content.height()), kBarLine);
        // The number shown is one higher than the model's, so its bar 0 reads 1.
        painter.drawText(QPointF(x + 2, 10), QString::number(bar.number + 1));
    }
}

void PianoRollView::PaintNotes(QPainter& painter, const QRectF& content, double left,
                               bool plain) const {
    const PianoRollModel::Span span = model_.EntriesInX(content.left(), content.right());
    // Added to a note's model position, these give its painter position: with left 44 and content
    // from 300, x 500 lands at 244.
    const double dx = left - content.left();
    const double dy = -content.top();
    // The span includes its last entry, so first has to lie above last for an empty strip. It
    // bounds time alone; notes above or below the view are skipped inside the loop.
    for (std::size_t entry = span.first; entry <= span.last; ++entry) {
        const PianoRollModel::Note note = model_.NoteOf(entry);
        if (note.rest || note.rect.y + note.rect.height < content.top() ||
            note.rect.y > content.bottom()) {
            continue;
        }
        PaintNote(painter, note, dx, dy, plain);
    }
}

void PianoRollView::PaintNote(QPainter& painter, const PianoRollModel::Note& note, double dx,
                              double dy, bool plain) const {
    QRectF rect(note.rect.x + dx, note.rect.y + dy, std::max(1.0, note.rect.width),
                note.rect.height);
    painter.setPen(QPen(MusicStringReading::ColourOf(TextKind::Note), 1));
    painter.setBrush(NoteFill(note, !plain && note.entry == playingEntry_));
    // A stroke is centred on its path; the half pixels keep the outline from spilling into the
    // neighbouring rows or past the note's end.
    painter.drawRect(rect.adjusted(0, 0.5, -0.5, -0.5));
    if (note.marked) {
        PaintWave(painter, rect);
    }
    if (note.edge != PianoRollModel::Edge::Inside) {
        PaintEdgeArrow(painter, rect, note.edge == PianoRollModel::Edge::Above);
    }
    if (!plain && note.entry == caretEntry_) {
        painter.setPen(QPen(palette().color(QPalette::Text), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-2, -1.5, 2, 1.5));
    }
}

// Upright keys, as the editor's keyboard draws them: white keys full width, black keys over
// their left part, every C named with its octave as the music string writes it (C4: O4C).
void PianoRollView::PaintKeys(QPainter& painter, const QRectF& content, bool plain) const {
    const double row = model_.rowHeight();
    painter.fillRect(QRectF(0, 0, kKeysWidth, content.height()), kWhiteKey);
    QFont small = painter.font();
    small.setPixelSize(std::clamp(static_cast<int>(row) + 1, 6, 11));
    painter.setFont(small);
    const std::int32_t top = model_.PitchAtY(content.top());
    const std::int32_t bottom = model_.PitchAtY(content.bottom());
    // -1 stands for no lit key. The range is tested before NoteOf() is asked, since playingEntry_
    // may lie past the model's end.
    const std::int32_t lit = !plain && playingEntry_ != 0 && playingEntry_ <= model_.EntryCount() &&
                                     !model_.NoteOf(playingEntry_).rest
                                 ? model_.NoteOf(playingEntry_).pitch
                                 : -1;
    for (std::int32_t pitch = top; pitch >= bottom; --pitch) {
        const double y = model_.YOfPitch(pitch) - content.top();
        if (IsBlack(pitch)) {
            painter.fillRect(QRectF(0, y, kKeysWidth * 0.6, row), kBlackKey);
        }
        const int semitone = pitch % 12;
        if (semitone == 0 || semitone == 5) {
            // The border under C and F, where two white keys meet.
            painter.fillRect(QRectF(0, y + row - 1, kKeysWidth, 1), kOctaveLine);
        }
        if (pitch == lit) {
            painter.fillRect(QRectF(0, y, kKeysWidth, row), kLitKey);
        }
        // Lower rows leave no room for the smallest font, so they get no names. Pitch 60 reads C4,
        // from 60 / 12 - 1.
        if (semitone == 0 && row >= 6) {
            painter.setPen(kBlackKey);
            painter.drawText(QRectF(0, y, kKeysWidth - 3, row), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("C%1").arg(pitch / 12 - 1));
        }
    }
    painter.fillRect(QRectF(kKeysWidth - 1, 0, 1, content.height()), kOctaveLine);
}

void PianoRollView::PaintDrag(QPainter& painter) const {
    if (!dragging_ || !pressAt_) {
        return;
    }
    // min and max allow a drag to the left. Both ends are content coordinates, so the band stays
    // on its notes when the view scrolls.
    const double from = ViewportPoint({std::min(pressAt_->x(), dragTo_), 0}).x();
    const double to = ViewportPoint({std::max(pressAt_->x(), dragTo_), 0}).x();
    QColor band = palette().color(QPalette::Highlight);
    band.setAlpha(70);
    painter.fillRect(QRectF(from, 0, to - from, viewport()->height()), band);
}

void PianoRollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || event->position().x() < kKeysWidth) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressAt_ = ContentPoint(event->position());
    dragging_ = false;
    event->accept();
}

void PianoRollView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) {
        return;
    }
    const QPointF at = ContentPoint(event->position());
    // Sideways distance alone counts: 3 pixels are still a click, 4 start a drag. Once set,
    // dragging_ holds until the release or a new press, so returning to the start does not make it
    // a click.
    if (!dragging_ && std::abs(at.x() - pressAt_->x()) <= kClickSlop) {
        return;
    }
    dragging_ = true;
    dragTo_ = at.x();
    if (const std::optional<SourceRange> text = model_.TextAcross(pressAt_->x(), dragTo_)) {
        emit TextDragged(*text);
    }
    viewport()->update();
    event->accept();
}

void PianoRollView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressAt_ || event->button() != Qt::LeftButton) {
        return;
    }
    // The press is copied and the state reset before the signal goes out, so that a slot
    // reentering the view finds no press pending. The lookup uses the pressed point, not the
    // release.
    const QPointF at = *pressAt_;
    const bool click = !dragging_;
    pressAt_.reset();
    dragging_ = false;
    viewport()->update();
    event->accept();
    if (click) {
        if (const std::optional<std::size_t> entry = model_.NoteAt(at.x(), at.y())) {
            emit NoteClicked(*entry);
        }
    }
}

void PianoRollView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.y() == 0 && angle.x() != 0;
    const int delta = sideways ? angle.x() : angle.y();
    if (delta == 0) {
        return;
    }
    event->accept();
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        // A wheel notch is 120 units: one notch multiplies the zoom by 1.25, one the other way by
        // 0.8, its inverse.
        ZoomBy(std::pow(kZoomStep, delta / 120.0), event->position().x());
        return;
    }
    if (sideways || (event->modifiers() & Qt::ShiftModifier) != 0) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - delta * kWheelStepPixels / 120);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // One notch scrolls three rows: at a row height of 8, 120 * 3 * 8 / 120 = 24 pixels.
    bar->setValue(bar->value() -
                  static_cast<int>(delta * kWheelStepRows * model_.rowHeight() / 120));
}

} // namespace korrin
