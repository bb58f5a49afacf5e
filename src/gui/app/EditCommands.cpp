#include "app/EditCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korrin {
namespace {

bool IsTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr;
}

void RunOnLineEdit(QLineEdit& field, EditCommands::Command command) {
    using Command = EditCommands::Command;
    switch (command) {
    case Command::Undo:
        field.undo();
        break;
    case Command::Cut:
        field.cut();
        break;
    case Command::Copy:
        field.copy();
        break;
    case Command::Paste:
        field.paste();
        break;
    case Command::Clear:
        if (!field.isReadOnly()) {
            field.del();
        }
        break;
    case Command::SelectAll:
        field.selectAll();
        break;
    }
}

template <typename Field> void RunOnTextEdit(Field& field, EditCommands::Command command) {
    using Command = EditCommands::Command;
    switch (command) {
    case Command::Undo:
        field.undo();
        break;
    case Command::Cut:
        field.cut();
        break;
    case Command::Copy:
        field.copy();
        break;
    case Command::Paste:
        field.paste();
        break;
    case Command::Clear:
        if (!field.isReadOnly()) {
            field.textCursor().removeSelectedText();
        }
        break;
    case Command::SelectAll:
        field.selectAll();
        break;
    }
}

} // namespace

EditCommands::EditCommands(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &EditCommands::FocusChanged);
    FocusChanged(nullptr, QApplication::focusWidget());
}

void EditCommands::FocusChanged(QWidget*, QWidget* now) {
    if (IsTextField(now)) {
        lastField_ = now;
    }
}

QWidget* EditCommands::TargetField() const {
    QWidget* focus = QApplication::focusWidget();
    return IsTextField(focus) ? focus : lastField_.data();
}

void EditCommands::Run(Command command) {
    QWidget* target = TargetField();
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        RunOnLineEdit(*line, command);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        RunOnTextEdit(*plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        RunOnTextEdit(*rich, command);
    }
}

} // namespace korrin
