/*
 * Paints one shape over the widget's whole area from values fixed at construction, while mouse
 * events pass through to what lies beneath.
 */
#include "editor/ShapeWidget.h"

#include <QPainter>

namespace korrin {

ShapeWidget::ShapeWidget(Kind kind, const QColor& fill, const QColor& border, int borderWidth,
                         QWidget* parent)
    : QWidget(parent), kind_(kind), fill_(fill), border_(border), borderWidth_(borderWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (kind_ == Kind::Rectangle) {
        painter.fillRect(rect(), fill_);
        if (borderWidth_ > 0) {
            painter.setPen(QPen(border_, borderWidth_));
            // A 20 pixel wide widget gets its right line on column 19, not outside.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill_);
    painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    // Half the pen lies outside the path: a border of 3 insets the oval by 1.5, so its outer edge
    // just touches the widget's.
    const qreal inset = borderWidth_ / 2.0;
    painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

} // namespace korrin
