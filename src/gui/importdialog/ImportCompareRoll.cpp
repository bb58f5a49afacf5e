/*
 * Draws the comparison into an image whenever the notes or the widget's size change, so that a
 * repaint merely copies it. Draw splits the image into two equal lanes, takes the pitch range and
 * end time over both note lists, and turns notes into filled boxes on those common scales. Show
 * also sets the tooltip and asks for a repaint.
 */
#include "importdialog/ImportCompareRoll.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace korrin {
namespace {

constexpr QRgb kLaneLine = 0xFF808080;
constexpr int kLaneGap = 3;

// A lane of the picture: its rows, and the pitch scale shared with the other lane.
struct Lane {
    int top;
    int height;
};

// Pixels written straight into the picture: a file of a million notes draws in milliseconds.
void FillBox(QImage& image, int left, int right, int top, int bottom, QRgb colour) {
    // `right` and `bottom` are inclusive, hence the limits of size minus one here and the + 1 in
    // the fill.
    left = std::max(left, 0);
    right = std::min(right, image.width() - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        // Relies on 32 bits per pixel, which the picture's Format_RGB32 gives.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row + left, row + right + 1, colour);
    }
}

} // namespace

std::size_t CompareNotes::KeptCount() const {
    return static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true));
}

ImportCompareRoll::ImportCompareRoll(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the widget with the picture, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Null notes give an empty tooltip and bare lanes.
void ImportCompareRoll::Show(std::shared_ptr<const CompareNotes> notes) {
    notes_ = std::move(notes);
    setToolTip(Summary());
    Draw();
    update();
}

QString ImportCompareRoll::Summary() const {
    if (!notes_) {
        return {};
    }
    const std::size_t all = notes_->original.notes().size();
    // Without a match there are no kept flags to count, so the text gives just the number of
    // original notes.
    if (!notes_->matched) {
        return tr("上: 元の音符 %1\n変換結果が長すぎるため、比べていません。").arg(all);
    }
    const std::size_t kept = notes_->KeptCount();
    return tr("上: 元の音符 %1（残った %2・省かれた %3、灰色）\n下: 変換後の音符 %4")
        .arg(all)
        .arg(kept)
        .arg(all - kept)
        .arg(notes_->converted.size());
}

void ImportCompareRoll::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Draw();
}

void ImportCompareRoll::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void ImportCompareRoll::Draw() {
    // At least one pixel each way, as a QImage with a zero side is null and could not be drawn
    // into.
    picture_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    picture_.fill(kBackground);
    // A height of 103 gives lanes of 50 rows: 0 to 49 above, 53 to 102 below, with the dividing
    // line on row 51 in the middle of the gap.
    const int laneHeight = (picture_.height() - kLaneGap) / 2;
    const Lane top{0, laneHeight};
    const Lane bottom{laneHeight + kLaneGap, laneHeight};
    FillBox(picture_, 0, picture_.width() - 1, laneHeight + 1, laneHeight + 1, kLaneLine);
    if (!notes_ || laneHeight < 2) {
        return;
    }
    const auto& original = notes_->original.notes();
    const auto& converted = notes_->converted;
    // Starting from the wrong ends leaves low > high when there are no notes, which ends the
    // drawing below before any division.
    int low = 127;
    int high = 0;
    double endMs = notes_->original.endMs();
    for (const OriginalNote& note : original) {
        low = std::min<int>(low, note.pitch);
        high = std::max<int>(high, note.pitch);
    }
    for (const ConvertedNote& note : converted) {
        low = std::min<int>(low, note.pitch);
        high = std::max<int>(high, note.pitch);
        endMs = std::max(endMs, note.offMs);
    }
    if (low > high || endMs <= 0.0) {
        return;
    }
    const double xScale = (picture_.width() - 1) / endMs;
    // Pitches 60 to 71 in a lane of 48 rows get 4 rows each.
    const double rowHeight = static_cast<double>(laneHeight) / (high - low + 1);
    const auto box = [&](const Lane& lane, double onMs, double offMs, int pitch, QRgb colour) {
        const int left = static_cast<int>(std::floor(onMs * xScale));
        // `right` is inclusive, so the - 1 ends a box just before the pixel where a note starting
        // at offMs begins. The max keeps a very short note one pixel wide.
        const int right = std::max(left, static_cast<int>(std::floor(offMs * xScale)) - 1);
        // The highest pitch lies at the top of the lane.
        const int y = lane.top + static_cast<int>((high - pitch) * rowHeight);
        // Leaves one row blank between neighbouring pitches when there is room: 4 rows draw 3.
        // Below two rows per pitch a box still gets one.
        const int rows = std::max(1, static_cast<int>(rowHeight) - 1);
        FillBox(picture_, left, right, y, std::min(y + rows - 1, lane.top + lane.height - 1),
                colour);
    };
    // The dropped notes first, so a kept note over one shows.
    for (const bool keptPass : {false, true}) {
        for (std::size_t i = 0; i < original.size(); ++i) {
            // With nothing matched, the original notes all take the kept colour. In a matched set,
            // an index past the end of `kept` counts as dropped.
            const bool kept = !notes_->matched || (i < notes_->kept.size() && notes_->kept[i]);
            if (kept == keptPass) {
                box(top, original[i].onMs, original[i].offMs, original[i].pitch,
                    keptPass ? kKept : kDropped);
            }
        }
    }
    for (const ConvertedNote& note : converted) {
        box(bottom, note.onMs, note.offMs, note.pitch, kConverted);
    }
}

} // namespace korrin
