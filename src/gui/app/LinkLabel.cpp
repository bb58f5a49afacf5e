/*
 * Hands enter and leave events to QLabel before signalling them, but keeps presses from it.
 */
#include "app/LinkLabel.h"

#include <QMouseEvent>

namespace korrin {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setLinkColor(const QColor& colour, bool underline) {
    // Editing a copy of the current palette, and of the font below, keeps their other settings.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit MouseEnter();
}

void LinkLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit MouseExit();
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit MouseDown();
}

} // namespace korrin
