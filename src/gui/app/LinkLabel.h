#pragma once

#include <QLabel>

namespace korrin {

// A label that reports the pointer entering, leaving and clicking it. A click stops here, so it
// never counts as a click on the window behind.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    void setLinkColor(const QColor& colour, bool underline);

signals:
    void MouseEnter();
    void MouseExit();
    void MouseDown();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace korrin
