#include "app/EditCommands.h"

#include "editor/MusicStringField.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korrin {
namespace {

bool IsTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const MusicStringField*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr;
}

void DeleteSelection(QLineEdit& field) {
    field.del();
}

void DeleteSelection(MusicStringField& field) {
    if (field.textCursor().hasSelection()) {
        field.insertPlainText(QString());
    }
}

template <typename Field> void DeleteSelection(Field& field) {
    field.textCursor().removeSelectedText();
}

// The standard Edit commands on any of Qt's text fields.
template <typename Field> void RunOnField(Field& field, EditCommands::Command command) {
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
            DeleteSelection(field);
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
        RunOnField(*line, command);
    } else if (auto* music = qobject_cast<MusicStringField*>(target)) {
        RunOnField(*music, command);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        RunOnField(*plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        RunOnField(*rich, command);
    }
}

} // namespace korrin
