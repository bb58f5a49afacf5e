#pragma once

#include <QColor>
#include <QWidget>

namespace korrin {

// A filled rectangle or oval with an optional border; it takes no input.
class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Oval };

    ShapeWidget(Kind kind, const QColor& fill, const QColor& border, int borderWidth,
                QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    int borderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor fill_;
    QColor border_;
    int borderWidth_;
};

} // namespace korrin
