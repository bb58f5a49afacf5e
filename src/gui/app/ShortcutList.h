#pragma once

#include <QCoreApplication>
#include <QString>
#include <vector>

class QMenuBar;
class QWidget;

namespace korrin {

// Every key the program answers to, for the Help menu: the shortcuts of the menu items, read
// from the menus as they are when asked; the editor window's own keys, read from its shortcuts;
// and the keys of the computer-keyboard piano.
class ShortcutList {
    Q_DECLARE_TR_FUNCTIONS(ShortcutList)
public:
    struct Entry {
        QString keys;    // "Ctrl+Shift+Z, Ctrl+Y"
        QString command; // "編集 > やり直し"
    };

    // One entry per menu item that has a shortcut, in menu order.
    static std::vector<Entry> FromMenus(const QMenuBar& menuBar);
    // The window's QShortcut keys, then the piano keys. A shortcut this list does not know is
    // still listed, under its object name.
    static std::vector<Entry> EditorKeys(const QWidget& editor);
    // What a shortcut of the editor window does, by its object name; empty when unknown.
    static QString Describe(const QString& shortcutName);
    // Both lists as one HTML page.
    static QString ToHtml(const std::vector<Entry>& menus, const std::vector<Entry>& editor);
};

} // namespace korrin
