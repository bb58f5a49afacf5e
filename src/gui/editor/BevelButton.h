#pragma once

#include <QPushButton>

namespace korrin {

// One element of a control array of bevel buttons. It never takes the keyboard focus, so the
// caret stays in the text field while it is clicked, and it reports its own index.
class BevelButton : public QPushButton {
    Q_OBJECT
public:
    BevelButton(int index, const QString& caption, QWidget* parent = nullptr);

    int index() const { return index_; }

signals:
    void Action(int index);

private:
    int index_;
};

} // namespace korrin
