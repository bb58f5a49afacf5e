#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korrin {

// Carries out the standard Edit commands on the text field that has (or last had) the keyboard
// focus. The field is remembered because a menu takes the focus while it is open, so at the
// moment an item fires the focus widget may be the menu rather than the field. A field with a
// FieldHistory (the music string) undoes and redoes through it.
class EditCommands : public QObject {
    Q_OBJECT
public:
    enum class Command { Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

    explicit EditCommands(QObject* parent = nullptr);

    void Run(Command command);
    QWidget* TargetField() const;
    // Whether Undo or Redo has something to do in the target field; the other commands are
    // always offered.
    bool CanRun(Command command) const;

signals:
    // What CanRun says may have changed: another field, or an edit in it.
    void AvailabilityChanged();

private:
    void FocusChanged(QWidget* old, QWidget* now);
    void Watch(QWidget* field);

    QPointer<QWidget> lastField_;
    QList<QMetaObject::Connection> watched_;
};

} // namespace korrin
