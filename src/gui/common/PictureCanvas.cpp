/*
 * Stores a picture and a colour and paints them on the next paint event, which both setters
 * request through update().
 */
#include "common/PictureCanvas.h"

#include <QPainter>

namespace korrin {

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void PictureCanvas::setBackdrop(const QImage& picture) {
    backdrop_ = picture;
    update();
}

void PictureCanvas::setFillColor(const QColor& colour) {
    fill_ = colour;
    update();
}

void PictureCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A default QColor is invalid, so nothing is filled until a colour is set.
    if (fill_.isValid()) {
        painter.fillRect(rect(), fill_);
    }
    if (!backdrop_.isNull()) {
        painter.drawImage(0, 0, backdrop_);
    }
}

} // namespace korrin
