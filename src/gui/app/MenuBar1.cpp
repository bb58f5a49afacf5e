#include "app/MenuBar1.h"

#include "app/EditCommands.h"
#include "common/EditorSettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace korrin {

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent), editCommands_(new EditCommands(this)) {
    setObjectName(QStringLiteral("MenuBar1"));
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildKeysMenu();
    BuildHelpMenu();
}

QAction* MenuBar1::AddItem(QMenu* menu, const char* name, const QString& caption,
                           const QKeySequence& shortcut) {
    auto* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    return action;
}

QAction* MenuBar1::AddSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

void MenuBar1::BuildFileMenu() {
    auto* file = addMenu(tr("ファイル"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    // The editor's own commands; App connects them. Quit stays last, as desktops expect.
    AddItem(file, "FileNew", tr("新規"), QKeySequence(Qt::CTRL | Qt::Key_N));
    AddItem(file, "FileOpen", tr("開く..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QMenu* recent = file->addMenu(tr("最近使ったファイル"));
    recent->setObjectName(QStringLiteral("FileRecentMenu"));
    recent->menuAction()->setObjectName(QStringLiteral("FileRecent"));
    connect(recent, &QMenu::aboutToShow, this, &MenuBar1::FillRecentMenu);
    AddSeparator(file, "FileOpenSeparator");
    AddItem(file, "FileSave", tr("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    AddItem(file, "FileSaveAs", tr("名前を付けて保存..."),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    AddSeparator(file, "FileSaveSeparator");
    AddItem(file, "FileExportMidi", tr("MIDIファイルに書き出す..."), QKeySequence());
    AddItem(file, "FileExportWav", tr("WAVファイルに書き出す..."), QKeySequence());
    AddItem(file, "FileExportPianoRoll", tr("ピアノロールを画像として書き出し..."), QKeySequence());
    AddSeparator(file, "FileExportSeparator");
    QAction* quit = AddItem(file, "FileQuit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MenuBar1::Quit);
    connect(file, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
}

// Every window is asked to close; one that keeps itself open (unsaved changes, Cancel) stops
// the quit.
void MenuBar1::Quit() {
    QApplication::closeAllWindows();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup &&
            window->windowType() != Qt::ToolTip) {
            return;
        }
    }
    emit Quitting();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MenuBar1::FillRecentMenu() {
    QMenu* recent = RecentMenu();
    recent->clear();
    const QStringList files = EditorSettings().RecentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        // "&1 twinkle.kmus" with the whole path as the tip; & in names is no accelerator.
        QString caption = QFileInfo(file).fileName();
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action =
            recent->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(caption) : caption);
        action->setObjectName(QStringLiteral("FileRecent_%1").arg(i));
        action->setData(file);
        action->setToolTip(QDir::toNativeSeparators(file));
        connect(action, &QAction::triggered, this, [this, file] { emit RecentFileChosen(file); });
    }
    recent->setEnabled(true);
    if (files.isEmpty()) {
        recent->addAction(tr("（なし）"))->setEnabled(false);
    }
}

void MenuBar1::BuildEditMenu() {
    auto* edit = addMenu(tr("編集"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    using Command = EditCommands::Command;
    const auto bind = [this](QAction* action, Command command) {
        connect(action, &QAction::triggered, editCommands_,
                [this, command] { editCommands_->Run(command); });
    };
    bind(AddItem(edit, "EditUndo", tr("取り消し"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
         Command::Undo);
    QAction* redo = AddItem(edit, "EditRedo", tr("やり直し"), QKeySequence());
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    bind(redo, Command::Redo);
    AddSeparator(edit, "UntitledMenu1");
    bind(AddItem(edit, "EditCut", tr("カット"), QKeySequence(Qt::CTRL | Qt::Key_X)), Command::Cut);
    bind(AddItem(edit, "EditCopy", tr("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C)),
         Command::Copy);
    bind(AddItem(edit, "EditPaste", tr("ペースト"), QKeySequence(Qt::CTRL | Qt::Key_V)),
         Command::Paste);
    bind(AddItem(edit, "EditClear", tr("消去"), QKeySequence()), Command::Clear);
    AddSeparator(edit, "UntitledMenu0");
    bind(AddItem(edit, "EditSelectAll", tr("すべてを選択"), QKeySequence(Qt::CTRL | Qt::Key_A)),
         Command::SelectAll);
    // Preferences sit in the Edit menu, as on most Linux desktops. QKeySequence::Preferences is
    // empty outside macOS, so Ctrl+, is given too.
    AddSeparator(edit, "EditPreferencesSeparator");
    QAction* preferences = AddItem(edit, "EditPreferences", tr("設定..."), QKeySequence());
    QList<QKeySequence> preferenceKeys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (!preferenceKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma))) {
        preferenceKeys << QKeySequence(Qt::CTRL | Qt::Key_Comma);
    }
    preferences->setShortcuts(preferenceKeys);
    preferences->setMenuRole(QAction::PreferencesRole);
    AddSeparator(edit, "UntitledSeparator");
    QAction* about =
        AddItem(edit, "AppleAboutKorrinMusic", tr("KorrinMusicについて..."), QKeySequence());
    // On macOS this role moves the item into the application menu.
    about->setMenuRole(QAction::AboutRole);
    // Transposing the music string; App connects them. In the music-string field Up and Down do
    // the same with Ctrl as without, so the field loses nothing to these keys.
    AddSeparator(edit, "EditTransposeSeparator");
    AddItem(edit, "EditSemitoneUp", tr("半音上げる"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    AddItem(edit, "EditSemitoneDown", tr("半音下げる"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    AddItem(edit, "EditOctaveUp", tr("1オクターブ上げる"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    AddItem(edit, "EditOctaveDown", tr("1オクターブ下げる"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    connect(edit, &QMenu::aboutToShow, this, &MenuBar1::UpdateUndoItems);
    connect(edit, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
    // Kept up to date between showings too, so that their shortcuts fire only when possible.
    connect(editCommands_, &EditCommands::AvailabilityChanged, this, &MenuBar1::UpdateUndoItems);
    UpdateUndoItems();
}

void MenuBar1::BuildViewMenu() {
    auto* view = addMenu(tr("表示"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    view->menuAction()->setObjectName(QStringLiteral("ViewMenu"));
    // App connects it to the editor.
    AddItem(view, "ViewPianoRoll", tr("ピアノロール"), QKeySequence(Qt::CTRL | Qt::Key_R));
}

void MenuBar1::BuildKeysMenu() {
    auto* keys = addMenu(tr("鍵盤"));
    keys->setObjectName(QStringLiteral("KeysMenu"));
    keys->menuAction()->setObjectName(QStringLiteral("KeysMenu"));
    // Checked in step with the editor's check box; App ties the two together.
    AddItem(keys, "KeysComputerPiano", tr("PCキーで弾く"), QKeySequence())->setCheckable(true);
}

// The guide and the shortcut list open in windows of the program; App connects the items. The
// About item is here as well as in Edit, where it stays last for the platforms that move it.
void MenuBar1::BuildHelpMenu() {
    auto* help = addMenu(tr("ヘルプ"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->menuAction()->setObjectName(QStringLiteral("HelpMenu"));
    AddItem(help, "HelpGuide", tr("ユーザーガイド"), QKeySequence(Qt::Key_F1));
    AddItem(help, "HelpShortcuts", tr("キーボードショートカット"), QKeySequence());
    AddSeparator(help, "HelpAboutSeparator");
    AddItem(help, "HelpAbout", tr("KorrinMusicについて..."), QKeySequence());
    connect(help, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
}

void MenuBar1::UpdateUndoItems() {
    using Command = EditCommands::Command;
    Item(QStringLiteral("EditUndo"))->setEnabled(editCommands_->CanRun(Command::Undo));
    Item(QStringLiteral("EditRedo"))->setEnabled(editCommands_->CanRun(Command::Redo));
}

QMenu* MenuBar1::FileMenu() const {
    return findChild<QMenu*>(QStringLiteral("FileMenu"));
}

QMenu* MenuBar1::RecentMenu() const {
    return findChild<QMenu*>(QStringLiteral("FileRecentMenu"));
}

QMenu* MenuBar1::EditMenu() const {
    return findChild<QMenu*>(QStringLiteral("EditMenu"));
}

QAction* MenuBar1::AppleAboutKorrinMusic() const {
    return Item(QStringLiteral("AppleAboutKorrinMusic"));
}

QAction* MenuBar1::Item(const QString& name) const {
    for (QMenu* menu : findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace korrin
