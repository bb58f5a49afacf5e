#pragma once

#include <QImage>
#include <QWidget>

namespace korrin {

// A canvas that shows a backdrop picture from its top-left corner, over an optional fill colour.
class PictureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    void setBackdrop(const QImage& picture);
    const QImage& backdrop() const { return backdrop_; }
    void setFillColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage backdrop_;
    QColor fill_;
};

} // namespace korrin
