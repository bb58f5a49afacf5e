/*
 * Stacks two arrow buttons that fill the widget and passes their clicks on as the signals Up and
 * Down.
 */
#include "editor/UpDownArrows.h"

#include <QToolButton>

namespace korrin {
namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // Holding a button down repeats its clicked signal, and so Up or Down.
    button->setAutoRepeat(true);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #5a5a5a; padding: 0px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfb, stop:1 #d2d2d2); }"
        "QToolButton:pressed { background: #b8b8b8; }"));
    return button;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(this, Qt::UpArrow)), down_(MakeArrow(this, Qt::DownArrow)) {
    setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(down_, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11, with no gap.
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace korrin
