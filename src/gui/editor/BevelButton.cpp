#include "editor/BevelButton.h"

namespace korrin {

BevelButton::BevelButton(int index, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), index_(index) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCheckable(false);
    // A square bevel: the desktop's rounded push buttons leave no room for a caption at 20 px.
    setStyleSheet(QStringLiteral(
        "QPushButton { color: black; padding: 0px; border: 1px solid #5a5a5a; border-radius: 2px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfb, stop:1 #d2d2d2); }"
        "QPushButton:hover { border-color: #3a6ea5; }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #b8b8b8, stop:1 #dcdcdc); }"));
    connect(this, &QPushButton::clicked, this, [this] { emit Action(index_); });
}

} // namespace korrin
