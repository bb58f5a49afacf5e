#pragma once

#include <QWidget>

class QToolButton;

namespace korrin {

// A pair of small arrow buttons, one above the other, that report Up and Down. Holding one
// repeats, and neither takes the keyboard focus.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace korrin
