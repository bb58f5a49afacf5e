/*
 * Gathers keyboard shortcuts into lists of key and command and lays them out as an HTML page.
 * FromMenus walks the menu tree and reads each action, EditorKeys reads the QShortcut objects
 * below a window and adds the fixed piano keys, and ToHtml turns both lists into tables. No list
 * is cached, so each call shows the shortcuts as they are at that moment.
 */
#include "app/ShortcutList.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QWidget>
#include <utility>

namespace korrin {
namespace {

// "&Quit" and "開く..." read as "Quit" and "開く" in the list.
QString Plain(QString caption) {
    // Drops each "&" that no other "&" follows. A doubled one loses its second half here already,
    // "R&&B" becoming "R&B"; the next line matters for longer runs: "&&&Save" becomes "&&Save"
    // here and "&Save" there.
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (caption.endsWith(QStringLiteral("..."))) {
        caption.chop(3);
    }
    return caption;
}

QString KeysOf(const QList<QKeySequence>& sequences) {
    QStringList keys;
    for (const QKeySequence& sequence : sequences) {
        keys << sequence.toString(QKeySequence::NativeText);
    }
    return keys.join(QStringLiteral(", "));
}

void AddMenu(const QMenu& menu, const QString& path, std::vector<ShortcutList::Entry>& entries) {
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        const QString caption = path + QStringLiteral(" > ") + Plain(action->text());
        // An item that opens a submenu is not listed itself; its caption becomes the path of the
        // items below it, as in "File > Export > MIDI".
        if (const QMenu* submenu = action->menu()) {
            AddMenu(*submenu, caption, entries);
        } else if (!action->shortcuts().isEmpty()) {
            entries.push_back({KeysOf(action->shortcuts()), caption});
        }
    }
}

QString Table(const std::vector<ShortcutList::Entry>& entries) {
    QString html = QStringLiteral("<table cellpadding=\"3\"><tr><th align=\"left\">%1</th>"
                                  "<th align=\"left\">%2</th></tr>")
                       .arg(ShortcutList::tr("キー"), ShortcutList::tr("操作"));
    for (const ShortcutList::Entry& entry : entries) {
        // Escaped because a key such as "<" would otherwise be read as the start of a tag. Both
        // values go into one arg call, which does not look for "%2" in the text it has just
        // inserted.
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(entry.keys.toHtmlEscaped(), entry.command.toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

} // namespace

std::vector<ShortcutList::Entry> ShortcutList::FromMenus(const QMenuBar& menuBar) {
    std::vector<Entry> entries;
    for (const QAction* title : menuBar.actions()) {
        if (const QMenu* menu = title->menu()) {
            AddMenu(*menu, Plain(menu->title()), entries);
        }
    }
    return entries;
}

QString ShortcutList::Describe(const QString& shortcutName) {
    // The texts are only marked for translation here and translated in the loop at each call,
    // since the table is built once.
    static const std::pair<const char*, const char*> kKnown[] = {
        {"PlayKey", QT_TR_NOOP("再生／停止")},
        {"PlayFromCaretKey", QT_TR_NOOP("カーソル（選択範囲）から再生")},
        {"LoopFromCaretKey", QT_TR_NOOP("カーソル（選択範囲）から繰り返し再生")},
        {"NextNoteKey", QT_TR_NOOP("次の音符へ進んで鳴らす")},
        {"PreviousNoteKey", QT_TR_NOOP("前の音符へ戻って鳴らす")},
        {"NextMarkKey", QT_TR_NOOP("Music文字列の次の注意へ")},
    };
    for (const auto& [name, text] : kKnown) {
        if (shortcutName == QLatin1String(name)) {
            return tr(text);
        }
    }
    return {};
}

std::vector<ShortcutList::Entry> ShortcutList::EditorKeys(const QWidget& editor) {
    std::vector<Entry> entries;
    // findChildren searches all levels below the window, so shortcuts owned by inner widgets are
    // found too.
    for (const QShortcut* shortcut : editor.findChildren<QShortcut*>()) {
        const QString described = Describe(shortcut->objectName());
        entries.push_back(
            {KeysOf(shortcut->keys()), described.isEmpty() ? shortcut->objectName() : described});
    }
    // The computer-keyboard piano reads these keys itself, while "PCキーで弾く" is on.
    entries.push_back({QStringLiteral("A W S E D F T G Y H U J K O L P ; '"),
                       tr("PCキーで弾く: ド（A）から1オクターブ半上のファ（'）まで")});
    entries.push_back({QStringLiteral("Z, X"), tr("PCキーで弾く: オクターブを下げる／上げる")});
    return entries;
}

QString ShortcutList::ToHtml(const std::vector<Entry>& menus, const std::vector<Entry>& editor) {
    return QStringLiteral("<h2>%1</h2>%2<h2>%3</h2>%4")
        .arg(tr("メニュー"), Table(menus), tr("エディタ"), Table(editor));
}

} // namespace korrin
