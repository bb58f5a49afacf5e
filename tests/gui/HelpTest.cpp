// The Help menu (the guide with its pictures, the list of shortcuts, About), the choice of the
// interface's language, and a file named on the command line that cannot be opened.
#include "AnsweringMessageBoxes.h"
#include "app/App.h"
#include "app/HelpWindow.h"
#include "app/MenuBar1.h"
#include "app/ShortcutList.h"
#include "app/Translations.h"
#include "app/Window2.h"
#include "editor/MusicWindow.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>

using korrin::App;
using korrin::HelpWindow;
using korrin::MusicWindow;
using korrin::ShortcutList;
using korrin::Translations;
using Language = korrin::Translations::Language;

namespace {

// An array and not a pointer, so that sizeof in main() counts the characters with the closing
// zero. The path must not exist on the machine that runs the test.
constexpr char kMissingFile[] = "/nonexistent-korrin-folder/melody.kmus";

// Handed to App in main() as its sound setup. The result has a null first member and an empty
// text.
korrin::SoundSetup::Result NoSound() {
    return {nullptr, QString()};
}

// The names of the pictures the document shows.
QStringList ImageNames(const QTextDocument& document) {
    QStringList names;
    // A picture sits in the text as a character with an image format, so the walk goes through
    // each fragment of each block. Names come in document order and repeats are kept, which lets
    // the callers compare the count.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat()) {
                names << format.toImageFormat().name();
            }
        }
    }
    return names;
}

// The picture as the browser loads it for the document, or a null image.
QImage LoadedImage(QTextDocument& document, const QString& name) {
    // The document asks its browser for what it has not loaded yet. The answer can be an image, a
    // pixmap or the raw bytes of the file, so all three are turned into a QImage here.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.typeId() == QMetaType::QImage) {
        return resource.value<QImage>();
    }
    if (resource.typeId() == QMetaType::QPixmap) {
        return resource.value<QPixmap>().toImage();
    }
    // A picture that was not found gives an empty byte array, and fromData() makes a null image of
    // empty or undecodable bytes. The callers test for just that.
    return QImage::fromData(resource.toByteArray());
}

// Same walk as in ImageNames(). One fragment can carry several anchor names, so a whole list is
// appended at each step.
QStringList AnchorNames(const QTextDocument& document) {
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            names << fragment.fragment().charFormat().anchorNames();
        }
    }
    return names;
}

} // namespace

// QTest runs the slots in the order they are declared. The warning about the missing file is
// counted first, while boxes_ holds nothing else. The App made in main() outlives this object and
// with it boxes_, so cleanupTestCase() has to take the boxes out again.
class HelpTest : public QObject {
    Q_OBJECT

private:
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("保存しない")};

    korrin::MenuBar1* Bar() { return App::Instance()->MenuBar(); }

private slots:
    void initTestCase() {
        // Installed before Event_Open(), so that a warning raised during opening already reaches
        // boxes_.
        korrin::MessageBoxes::Install(&boxes_);
        App::Instance()->Event_Open();
        QVERIFY(MusicWindow::Existing() != nullptr);
    }
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }

    // The program was started with a file that is not there: it says so instead of opening
    // an empty editor without a word.
    void commandLine_missingFileIsTold() {
        // Keeps the event loop turning until the warning is there, since it may come after
        // Event_Open() has returned. A timeout leaves the test here, so first() below is not
        // called on an empty list.
        QTRY_COMPARE(boxes_.warnings.size(), 1);
        QVERIFY(boxes_.warnings.first().contains(QString::fromLatin1(kMissingFile)));
        QVERIFY(boxes_.warnings.first().contains(QStringLiteral("見つかりません")));
    }

    void helpMenu_lastWithGuideShortcutsAndAbout() {
        QAction* last = Bar()->actions().last();
        QCOMPARE(last->objectName(), QStringLiteral("HelpMenu"));
        QCOMPARE(last->text(), QStringLiteral("ヘルプ"));
        QStringList names;
        for (QAction* action : last->menu()->actions()) {
            names << action->objectName();
        }
        // Compares names and order together. The separator has a name of its own and counts as an
        // entry.
        QCOMPARE(names,
                 (QStringList{"HelpGuide", "HelpShortcuts", "HelpAboutSeparator", "HelpAbout"}));
        // The About item stays the last of 編集 as well.
        QStringList edit;
        for (QAction* action : Bar()->EditMenu()->actions()) {
            if (!action->isSeparator()) {
                edit << action->objectName();
            }
        }
        QVERIFY(edit.contains(QStringLiteral("AppleAboutKorrinMusic")));
        // About is modal: it is looked at and closed from inside its own loop.
        bool aboutShown = false;
        // Queued before trigger(), which does not return while About is open. The dialog's own
        // loop then runs the lambda. It closes the window whatever the check found, because
        // otherwise trigger() would wait forever. If no dialog came up, aboutShown stays false and
        // the test fails.
        QTimer::singleShot(0, [&aboutShown] {
            korrin::Window2* about = korrin::Window2::Existing();
            aboutShown = about != nullptr && about->isVisible() && !about->mWelcome;
            if (about != nullptr) {
                about->close();
            }
        });
        Bar()->Item(QStringLiteral("HelpAbout"))->trigger();
        QVERIFY(aboutShown);
    }

    // F1 opens the guide in a window of the program, every picture loaded from the program.
    void guide_showsWithItsPictures() {
        Bar()->Item(QStringLiteral("HelpGuide"))->trigger();
        // The App's own help window, the same one that the shortcut list is read from further
        // down.
        HelpWindow& help = App::Instance()->Help();
        QVERIFY(help.isVisible());
        QTextDocument& document = *help.Browser()->document();
        QVERIFY(document.toPlainText().startsWith(QStringLiteral("KorrinMusic ユーザーガイド")));
        const QStringList images = ImageNames(document);
        QCOMPARE(images.size(), 5);
        for (const QString& name : images) {
            QVERIFY2(!LoadedImage(document, name).isNull(), qPrintable(name));
        }
        QVERIFY(images.contains(QStringLiteral("images/editor.png")));
        // The table of contents leads to its headings.
        const QStringList anchors = AnchorNames(document);
        // Anchors are expected with Latin letters in lower case and without spaces, as in
        // "music文字列の書き方".
        for (const char* heading : {"インストールと起動", "music文字列の書き方",
                                    "midiファイルを読み込む", "ファイルを開く保存する"}) {
            QVERIFY2(anchors.contains(QString::fromUtf8(heading)), heading);
        }
    }

    void guide_englishHasTheSamePictures() {
        // A window of its own, loaded directly from the English address. The result does not
        // depend on the language the program runs in, and the App's window keeps its page.
        HelpWindow help;
        help.Browser()->setSource(HelpWindow::GuideUrl(Language::English),
                                  QTextDocument::MarkdownResource);
        QTextDocument& document = *help.Browser()->document();
        QVERIFY(document.toPlainText().startsWith(QStringLiteral("KorrinMusic User Guide")));
        const QStringList anchors = AnchorNames(document);
        // English anchors are in lower case with hyphens between the words.
        for (const char* heading :
             {"install-and-start", "playing-with-the-computers-keys", "when-there-is-no-sound"}) {
            QVERIFY2(anchors.contains(QString::fromLatin1(heading)), heading);
        }
        const QStringList images = ImageNames(document);
        QCOMPARE(images.size(), 5);
        for (const QString& name : images) {
            QVERIFY2(!LoadedImage(document, name).isNull(), qPrintable(name));
        }
    }

    // The list is read from the menus: every shortcut of every item shows, an item added
    // later included.
    void shortcuts_listEveryMenuShortcutAndEditorKey() {
        // Added before the list is opened, so the item can only show if the list is built from the
        // menus at that moment.
        auto* extra = Bar()->FileMenu()->addAction(QStringLiteral("追加の項目"));
        extra->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
        Bar()->Item(QStringLiteral("HelpShortcuts"))->trigger();
        const QString text = App::Instance()->Help().Browser()->toPlainText();
        // Removed before the first check, because a failing QVERIFY returns at once and would
        // leave the item in the menu the other tests share. The text is already a copy.
        delete extra;
        int shortcuts = 0;
        // The search goes down into the submenus. An action with two shortcuts is checked and
        // counted twice.
        for (QAction* action : Bar()->findChildren<QAction*>()) {
            for (const QKeySequence& keys : action->shortcuts()) {
                ++shortcuts;
                QVERIFY2(text.contains(keys.toString(QKeySequence::NativeText)),
                         qPrintable(action->objectName()));
            }
        }
        // Without this floor the loop would also pass if it had found no shortcuts at all.
        QVERIFY(shortcuts >= 14);
        QVERIFY(text.contains(QStringLiteral("ファイル > 追加の項目")));
        QVERIFY(text.contains(QStringLiteral("編集 > やり直し")));
        QVERIFY(text.contains(QStringLiteral("Ctrl+Shift+Z, Ctrl+Y")));
        QVERIFY(text.contains(QStringLiteral("ヘルプ > ユーザーガイド")));
        // The loop above reaches only actions below the menu bar, so these keys are asked for one
        // by one.
        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_F5), QKeySequence(Qt::SHIFT | Qt::Key_F5),
              QKeySequence(Qt::CTRL | Qt::Key_F5), QKeySequence(Qt::ALT | Qt::Key_Right),
              QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_F8)}) {
            QVERIFY2(text.contains(keys.toString(QKeySequence::NativeText)),
                     qPrintable(keys.toString()));
        }
        QVERIFY(text.contains(QStringLiteral("Z, X")));
        QVERIFY(text.contains(QStringLiteral("A W S E D F T G Y H U J K O L P ; '")));
    }

    // A key added to the editor without a description in the list is caught here.
    void shortcuts_everyEditorKeyIsDescribed() {
        const QList<QShortcut*> shortcuts = MusicWindow::Existing()->findChildren<QShortcut*>();
        // Guards against passing on an empty list, as the loop below would then check nothing.
        QVERIFY(shortcuts.size() >= 6);
        for (const QShortcut* shortcut : shortcuts) {
            // The object name is the key into the descriptions. On failure the message shows that
            // name and the key sequence.
            QVERIFY2(!ShortcutList::Describe(shortcut->objectName()).isEmpty(),
                     qPrintable(shortcut->objectName() + shortcut->key().toString()));
        }
    }

    void language_fromCode_data() {
        // Case does not matter, and a region after "_" or "-" is ignored. "english" must not
        // count, so a bare test for a leading "en" would fail that row.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << "en" << true;
        QTest::newRow("EN") << "EN" << true;
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("ja") << "ja" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other") << "fr" << false;
        QTest::newRow("english") << "english" << false;
    }
    void language_fromCode() {
        QFETCH(QString, code);
        QFETCH(bool, english);
        QCOMPARE(Translations::FromCode(code) == Language::English, english);
    }

    // The environment wins over the settings dialog's key.
    void language_environmentWinsOverTheSetting() {
        QSettings settings;
        // Sets both sources, then asks. A null environment removes the variable, which is not the
        // same as setting it to an empty value.
        const auto chosen = [&](const char* environment, const char* setting) {
            if (environment == nullptr) {
                qunsetenv(Translations::kEnvironmentVariable);
            } else {
                qputenv(Translations::kEnvironmentVariable, environment);
            }
            settings.setValue(QString::fromLatin1(Translations::kSettingsKey),
                              QString::fromLatin1(setting));
            settings.sync();
            return Translations::Chosen();
        };
        QCOMPARE(chosen(nullptr, "en"), Language::English);
        QCOMPARE(chosen(nullptr, "ja"), Language::Japanese);
        // This pair crosses the two sources both ways, so neither a fixed default nor the setting
        // alone could satisfy both lines.
        QCOMPARE(chosen("ja", "en"), Language::Japanese);
        QCOMPARE(chosen("en", "ja"), Language::English);
        qunsetenv(Translations::kEnvironmentVariable);
        settings.remove(QString::fromLatin1(Translations::kSettingsKey));
        // Started without either, the program speaks Japanese.
        QCOMPARE(Translations::Current(), Language::Japanese);
    }
};

// Written out instead of QTEST_MAIN because App needs a command line of its own, while QTest gets
// the real arguments.
int main(int argc, char** argv) {
    // Done before App is built, so that a variable set in the shell cannot change the language
    // under test.
    qunsetenv(Translations::kEnvironmentVariable);
    // Counts the program and the file, not the closing null. Qt's application classes take argc by
    // reference and keep using argv, so these locals must live as long as app.
    int appArgc = 2;
    char program[] = "korrinmusic";
    char file[sizeof kMissingFile];
    // std::end lies behind the closing zero, so the copy is a complete, writable string.
    std::copy(std::begin(kMissingFile), std::end(kMissingFile), file);
    char* appArgv[] = {program, file, nullptr};
    App app(appArgc, appArgv, NoSound);
    HelpTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HelpTest.moc"
