#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korrin {

// Carries out the standard Edit commands on the text field that has (or last had) the keyboard
// focus. The field is remembered because a menu takes the focus while it is open, so at the
// moment an item fires the focus widget may be the menu rather than the field.
class EditCommands : public QObject {
    Q_OBJECT
public:
    enum class Command { Undo, Cut, Copy, Paste, Clear, SelectAll };

    explicit EditCommands(QObject* parent = nullptr);

    void Run(Command command);
    QWidget* TargetField() const;

private:
    void FocusChanged(QWidget* old, QWidget* now);

    QPointer<QWidget> lastField_;
};

} // namespace korrin
