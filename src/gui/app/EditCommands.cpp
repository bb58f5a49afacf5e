/*
 * Routes Edit commands to a text field and reports when Undo or Redo may have changed. A focus
 * change reaches FocusChanged(), which remembers a newly focused text field and has Watch() listen
 * to its edits. Run() and CanRun() both ask TargetField() for the field. CanUndoOrRedo(), Watch()
 * and Run() each try FieldHistory before the widget's own undo, and must keep that same order, or
 * the menu would describe one history and change another.
 */
#include "app/EditCommands.h"

#include "editor/FieldHistory.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <utility>

namespace korrin {
namespace {

// QPlainTextEdit does not derive from QTextEdit, so both are tested. Subclasses count too, such as
// the QTextBrowser of the help window; null does not.
bool IsTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// With nothing selected, del() removes the character after the cursor; the template below then
// changes nothing.
void DeleteSelection(QLineEdit& field) {
    field.del();
}

// QLineEdit has no textCursor(), hence the overload above. Both must stand before RunOnField() to
// be found there.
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
    case Command::Redo:
        field.redo();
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
        // A text cursor can edit the document of a read-only field, so Clear needs its own check.
        if (!field.isReadOnly()) {
            DeleteSelection(field);
        }
        break;
    case Command::SelectAll:
        field.selectAll();
        break;
    }
}

bool CanUndoOrRedo(const QWidget* target, bool undo) {
    if (const FieldHistory* history = FieldHistory::Of(target)) {
        return undo ? history->canUndo() : history->canRedo();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(target)) {
        return undo ? line->isUndoAvailable() : line->isRedoAvailable();
    }
    const QTextDocument* document = nullptr;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(target)) {
        document = plain->document();
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(target)) {
        document = rich->document();
    }
    // A target of no known type leaves `document` null and has nothing to undo.
    return document != nullptr &&
           (undo ? document->isUndoAvailable() : document->isRedoAvailable());
}

} // namespace

EditCommands::EditCommands(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &EditCommands::FocusChanged);
    // focusChanged tells of later changes, so a field already focused is taken up here.
    FocusChanged(nullptr, QApplication::focusWidget());
}

void EditCommands::FocusChanged(QWidget*, QWidget* now) {
    // Menus and buttons leave the remembered field alone, and returning to the same field keeps
    // its connections.
    if (IsTextField(now) && now != lastField_) {
        lastField_ = now;
        Watch(now);
    }
    emit AvailabilityChanged();
}

void EditCommands::Watch(QWidget* field) {
    // Without this, edits in fields left earlier would go on emitting AvailabilityChanged().
    for (const QMetaObject::Connection& connection : std::as_const(watched_)) {
        disconnect(connection);
    }
    watched_.clear();
    const auto changed = [this] { emit AvailabilityChanged(); };
    if (FieldHistory* history = FieldHistory::Of(field)) {
        watched_ << connect(history, &FieldHistory::Changed, this, changed);
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // QLineEdit has no undoAvailable signal, so each text change prompts a new look.
        watched_ << connect(line, &QLineEdit::textChanged, this, changed);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        watched_ << connect(plain, &QPlainTextEdit::undoAvailable, this, changed);
        watched_ << connect(plain, &QPlainTextEdit::redoAvailable, this, changed);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        watched_ << connect(rich, &QTextEdit::undoAvailable, this, changed);
        watched_ << connect(rich, &QTextEdit::redoAvailable, this, changed);
    }
}

bool EditCommands::CanRun(Command command) const {
    if (command != Command::Undo && command != Command::Redo) {
        return true;
    }
    return CanUndoOrRedo(TargetField(), command == Command::Undo);
}

QWidget* EditCommands::TargetField() const {
    QWidget* focus = QApplication::focusWidget();
    // Null when no text field has had the focus yet or the remembered one was deleted, which
    // clears the QPointer.
    return IsTextField(focus) ? focus : lastField_.data();
}

void EditCommands::Run(Command command) {
    QWidget* target = TargetField();
    // Cut, Paste and the rest fall through to the widget even when the field has a history.
    if (FieldHistory* history = FieldHistory::Of(target);
        history != nullptr && (command == Command::Undo || command == Command::Redo)) {
        command == Command::Undo ? history->Undo() : history->Redo();
    } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
        RunOnField(*line, command);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        RunOnField(*plain, command);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        RunOnField(*rich, command);
    }
}

} // namespace korrin
