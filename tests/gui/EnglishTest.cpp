// The interface in English (KORRINMUSIC_LANG=en): every text the user sees is translated, drawn
// with real glyphs and fits its control; the guide and the shortcut list are English too.
#include "AnsweringMessageBoxes.h"
#include "MissingGlyphs.h"
#include "app/App.h"
#include "app/HelpWindow.h"
#include "app/MenuBar1.h"
#include "app/Translations.h"
#include "app/Window2.h"
#include "editor/InstrumentList.h"
#include "editor/MusicWindow.h"
#include "importdialog/ZanMidiWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

using korrin::App;
using korrin::MusicWindow;
using korrin::test::MissingGlyphs;

namespace {

// Given to App in place of the real sound setup. It returns no output and no message, so the test
// needs no audio device.
korrin::SoundSetup::Result NoSound() {
    return {nullptr, QString()};
}

// One piece of text with what the checks need to judge it: the control's name for the failure
// message and the font it is drawn with, since glyphs can be missing in one font and present in
// another.
struct ShownText {
    QString where;
    QString text;
    QFont font;
};

// Calls itself for submenus, so nested entries are reached at any depth. A submenu's caption is
// collected twice, as action text and as menu title; that only lengthens the list.
void AddMenuTexts(const QMenu& menu, std::vector<ShownText>& texts) {
    texts.push_back({menu.objectName(), menu.title(), menu.font()});
    for (const QAction* action : menu.actions()) {
        texts.push_back({action->objectName(), action->text(), menu.font()});
        if (action->menu() != nullptr) {
            AddMenuTexts(*action->menu(), texts);
        }
    }
}

// Captions, tips, list rows and titles of `window` and its controls.
std::vector<ShownText> TextsOf(QWidget& window) {
    std::vector<ShownText> texts{{window.objectName(), window.windowTitle(), window.font()}};
    // Tool tips are drawn in their own font, not in that of the widget they belong to, so their
    // glyphs have to be checked against this one.
    const QFont tipFont = QApplication::font("QToolTip");
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        texts.push_back(
            {widget->objectName() + QStringLiteral(" tip"), widget->toolTip(), tipFont});
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts.push_back({label->objectName(), label->text(), label->font()});
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts.push_back({button->objectName(), button->text(), button->font()});
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts.push_back({combo->objectName(), combo->itemText(i), combo->font()});
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                texts.push_back({list->objectName(), list->item(i)->text(), list->font()});
            }
        }
    }
    return texts;
}

// Covers Japanese punctuation and kana, the common ideographs and the full-width and half-width
// forms. A leftover bracket such as U+300C is therefore found even when the words around it are
// translated.
const QRegularExpression
    kJapanese(QStringLiteral("[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

QStringList JapaneseIn(const std::vector<ShownText>& texts) {
    QStringList found;
    for (const ShownText& shown : texts) {
        if (shown.text.contains(kJapanese)) {
            found << shown.where + QStringLiteral(": ") + shown.text;
        }
    }
    return found;
}

} // namespace

// The test functions share one App and one editor window, which initTestCase opens; nothing is
// rebuilt between them. They read captions from the live widgets and menus instead of from the
// translation tables, so a text that never passes through the translator is noticed as well.
class EnglishTest : public QObject {
    Q_OBJECT

private:
    // The fallback answer has to be the English caption, because the buttons are translated too.
    korrin::test::AnsweringMessageBoxes boxes_{QStringLiteral("Don't Save")};

    korrin::MenuBar1* Bar() { return App::Instance()->MenuBar(); }
    // Dereferences without a check. initTestCase verifies that the window exists, and when it
    // fails QtTest skips the test functions.
    MusicWindow& Editor() { return *MusicWindow::Existing(); }

private slots:
    void initTestCase() {
        // Installed before the editor opens, so that a question asked during the start is answered
        // and does not block the run.
        korrin::MessageBoxes::Install(&boxes_);
        App::Instance()->Event_Open();
        QVERIFY(MusicWindow::Existing() != nullptr);
        QCOMPARE(korrin::Translations::Current(), korrin::Translations::Language::English);
    }
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }

    void menus_inEnglish() {
        QStringList titles;
        for (QAction* title : Bar()->actions()) {
            titles << title->text();
        }
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Keys", "Help"}));
        QCOMPARE(Bar()->AppleAboutKorrinMusic()->text(), QStringLiteral("About KorrinMusic..."));
        QCOMPARE(Bar()->Item(QStringLiteral("HelpGuide"))->text(), QStringLiteral("User Guide"));
        QCOMPARE(Bar()->Item(QStringLiteral("EditRedo"))->text(), QStringLiteral("Redo"));
    }

    void editor_inEnglish() {
        QCOMPARE(Editor().PushButton1->text(), QStringLiteral("Play"));
        QCOMPARE(Editor().SMFPB->text(), QStringLiteral("Import SMF"));
        QCOMPARE(Editor().windowTitle(), QStringLiteral("Music Command Editor"));
        // The standard General MIDI names.
        QCOMPARE(Editor().ListBox1->item(3)->text(), QStringLiteral("Honky-tonk Piano"));
        QCOMPARE(Editor().ListBox1->item(127)->text(), QStringLiteral("Gunshot"));
    }

    // Any text left Japanese is a text that missed the translator.
    void everyShownText_isEnglish() {
        std::vector<ShownText> texts = TextsOf(Editor());
        AddMenuTexts(*Bar()->FileMenu(), texts);
        for (QAction* title : Bar()->actions()) {
            // Each entry of the bar has to carry a menu, as it is dereferenced here.
            AddMenuTexts(*title->menu(), texts);
        }
        korrin::ZanMidiWindow* import = korrin::ZanMidiWindow::Instance(&Editor());
        const std::vector<ShownText> importTexts = TextsOf(*import);
        texts.insert(texts.end(), importTexts.begin(), importTexts.end());
        korrin::Window2* about = korrin::Window2::Instance();
        const std::vector<ShownText> aboutTexts = TextsOf(*about);
        texts.insert(texts.end(), aboutTexts.begin(), aboutTexts.end());
        // An empty collection would pass both checks below. The instrument list alone has at least
        // 128 rows, so a much smaller number means the walk missed controls.
        QVERIFY(texts.size() > 300);
        const QStringList japanese = JapaneseIn(texts);
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QStringLiteral("\n"))));
        QStringList missing;
        // English text can still show empty boxes when the font lacks a character, such as a
        // special dash or arrow; the pattern for Japanese would not notice that.
        for (const ShownText& shown : texts) {
            missing << MissingGlyphs(shown.text, shown.font);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The layout is fixed pixels: an English caption longer than its control would be cut.
    void captions_fitTheirControls() {
        // Gathers every caption that is too long before failing, so one run shows the whole list.
        QStringList cut;
        for (QWidget* window : std::initializer_list<QWidget*>{
                 &Editor(), korrin::ZanMidiWindow::Instance(&Editor())}) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                // Labels that wrap are left out, because their text may be wider than the label
                // and still be shown on several lines.
                if (!label->wordWrap() && !label->text().isEmpty() &&
                    label->fontMetrics().horizontalAdvance(label->text()) > label->width()) {
                    cut << label->objectName() + QStringLiteral(": ") + label->text();
                }
            }
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                // A plain button keeps 4 pixels back from its width: at 60 pixels a caption of 56
                // fits and one of 57 is reported. A check box loses the space for its box and the
                // gap beside it instead, as the current style measures them.
                int room = button->width() - 4;
                if (qobject_cast<QCheckBox*>(button) != nullptr) {
                    room = button->width() -
                           button->style()->pixelMetric(QStyle::PM_IndicatorWidth) -
                           button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
                }
                if (!button->text().isEmpty() &&
                    button->fontMetrics().horizontalAdvance(button->text()) > room) {
                    cut << button->objectName() + QStringLiteral(": ") + button->text();
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }

    void guideAndShortcuts_inEnglish() {
        Bar()->Item(QStringLiteral("HelpGuide"))->trigger();
        QTextBrowser* browser = App::Instance()->Help().Browser();
        QVERIFY(browser->toPlainText().startsWith(QStringLiteral("KorrinMusic User Guide")));
        // The guide is checked for one Japanese heading only, while the shortcut list below must
        // contain no Japanese at all.
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("インストールと起動")));
        Bar()->Item(QStringLiteral("HelpShortcuts"))->trigger();
        // Guide and shortcuts appear in the same browser, so the text has to be read again after
        // the second menu item.
        const QString list = browser->toPlainText();
        QVERIFY(list.contains(QStringLiteral("Edit > Redo")));
        QVERIFY(list.contains(QStringLiteral("Play / stop")));
        QVERIFY2(!list.contains(kJapanese), qPrintable(list));
    }
};

int main(int argc, char** argv) {
    // Has to come before App is built, so that the captions are English from the start;
    // initTestCase checks that it took effect.
    qputenv(korrin::Translations::kEnvironmentVariable, "en");
    // App is the application object here, which is why main is written out instead of using
    // QTEST_MAIN. The test object is created after it and destroyed before it.
    App app(argc, argv, NoSound);
    korrin::ZanMidiWindow::InstallAsEditorImport();
    EnglishTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "EnglishTest.moc"
