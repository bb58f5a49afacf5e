// The import dialog driven through its real widgets: layout, loading and listing, the default
// track, channel and mapping menus, the BPM label, OK / Cancel / close box, and the clear
// outcomes of files that cannot be read or converted.
#include "importdialog/ZanMidiWindow.h"

#include "../MissingGlyphs.h"
#include "ImportFixtures.h"
#include "editor/MusicStringField.h"
#include "editor/PlainTextFill.h"
#include "io/CappedRead.h"
#include "smf/FaithfulConverter.h"
#include "smf/ImportDialogRules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using korrin::ZanMidiWindow;
using namespace korrin::test;

namespace {

// The result is music, BPM and program, parted by five @ signs each. Ten in a row are three empty
// parts, which is what leaving without OK returns.
const QString kNothing = QStringLiteral("@@@@@@@@@@");
// Told together with a beep when the chosen track has no channel events.
const QString kNoNotes = QStringLiteral("このトラックはノートデータを含んでいません...");

QStringList Rows(const QComboBox* menu) {
    QStringList rows;
    for (int i = 0; i < menu->count(); ++i) {
        rows << menu->itemText(i);
    }
    return rows;
}

// Reads the top-level rows of the list, from top to bottom; child rows would not be seen.
QStringList ListColumn(const QTreeWidget* list, int column) {
    QStringList cells;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        cells << list->topLevelItem(i)->text(column);
    }
    return cells;
}

} // namespace

// Drives a new dialog in each test, in one of two ways. Load() shows it without a modal loop and
// waits, for tests that work on the widgets; Run() goes through GetMidiData, which blocks until
// the dialog closes, for tests of the returned text. File work happens off the GUI thread, so a
// test that has started some waits with Settle() before it looks at the outcome.
class ZanMidiWindowTest : public QObject {
    Q_OBJECT

private:
    RecordingMessageBoxes boxes_;
    FixtureDir fixtures_;
    std::unique_ptr<ZanMidiWindow> window_;

    ZanMidiWindow& w() { return *window_; }
    QString Music() { return w().KestoMusicEF->toPlainText(); }
    // The program is kept in the session and has no widget here. It is a text, since a file may
    // name none.
    QString Program() { return QString::fromStdString(w().Session().program()); }
    // Format 1 read with the editor's mapping 2: every track listed, row 1 converted.
    void CheckFormatOneListing() {
        QCOMPARE(Rows(w().TrackPM),
                 (QStringList{QStringLiteral("0: Conductor"), QStringLiteral("1: Piano"),
                              QStringLiteral("2: Bass")}));
        // In this format 1 file the first track holds no notes, so the default choice is row 1 and
        // not row 0.
        QCOMPARE(w().TrackPM->currentIndex(), 1);
        // The editor's mapping converts, while the menu shows its first row.
        QCOMPARE(Music(), QStringLiteral("1O4CC"));
        // With factor 1 this track converts to 1O4C at 120 BPM. Factor 2 doubles both: a length
        // beyond a whole note is written as two whole notes, 1O4CC, and the BPM becomes 240.
        QCOMPARE(w().BpmEF->text(), QStringLiteral("240"));
        QCOMPARE(w().NoteLenPM->currentIndex(), 0);
        QVERIFY(w().ConvPB->isEnabled());
        QCOMPARE(ListColumn(w().Lb, 0),
                 (QStringList{QStringLiteral("Header情報"), QStringLiteral("フォーマット"),
                              QStringLiteral("トラック数"), QStringLiteral("四分音符Ticks"),
                              QString(), QStringLiteral("トラックデータ")}));
        QCOMPARE(ListColumn(w().Lb, 1),
                 (QStringList{QString(), QStringLiteral("1"), QStringLiteral("3"),
                              QStringLiteral("480"), QString(), QString()}));
        // The joined text is empty only if each cell of the column is, so one comparison covers
        // all six rows.
        for (int column = 2; column < 6; ++column) {
            QCOMPARE(ListColumn(w().Lb, column).join(QString()), QString());
        }
        QVERIFY(boxes_.texts.isEmpty());
    }
    // Loads as GetMidiData does, without showing the dialog.
    void Load(const QString& name, const Bytes& bytes) {
        if (w().isHidden()) {
            // Messages are told at once only while the dialog is open, as the user sees it.
            w().show();
        }
        w().LoadMidiData(fixtures_.Write(name, bytes));
        // LoadMidiData returns while the file is still being read, so without this wait the checks
        // that follow would see an empty dialog.
        Settle();
    }
    // A message about the file says what to do with what the dialog shows at its own size:
    // "Read" lies beyond its right edge.
    void CheckPointsToControlsInSight(const QString& text) {
        QVERIFY2(!text.contains(QStringLiteral("Read")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("キャンセルして、エディタの「インポートSMF」で")),
                 qPrintable(text));
        // The button starts at x = 410 while the dialog is 390 wide, so a message that named it
        // would send the user to something out of sight.
        QVERIFY(!QRect(QPoint(0, 0), w().size()).contains(w().PushButton1->geometry()));
    }
    // Waits for the load or conversion running off the GUI thread.
    void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!w().busy(), 10000); }
    // GetMidiData with `close` run on the shown dialog.
    QString Run(const QString& file, std::int32_t noteLen,
                std::function<void(ZanMidiWindow*)> close) {
        // Queued first, because GetMidiData blocks in the dialog's own event loop. WhenModal also
        // waits until the dialog is no longer busy, so `close` finds the file loaded and
        // converted.
        WhenModal<ZanMidiWindow>(std::move(close));
        return w().GetMidiData(file, noteLen);
    }

private slots:
    void initTestCase() { korrin::MessageBoxes::Install(&boxes_); }
    // boxes_ dies with this object, so the global pointer must not outlast it.
    void cleanupTestCase() { korrin::MessageBoxes::Install(nullptr); }
    void init() {
        boxes_.clear();
        // Built directly and not through Instance(), so no state is shared between tests and
        // cleanup() may destroy it.
        window_ = std::make_unique<ZanMidiWindow>();
    }

    void cleanup() { window_.reset(); }

    // ---- The window and its controls

    // Qt centres the dialog over its editor where the editor is as it shows; an editor just
    // opened for a file from the command line may be placed by the window manager only
    // afterwards. The dialog moves with it.
    void window_movesWithItsEditor() {
        QWidget editor;
        editor.resize(600, 500);
        editor.move(0, 0);
        editor.show();
        // Positions mean little before the window system has placed the window, so both windows
        // are awaited before measuring.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        ZanMidiWindow dialog(&editor);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint offset = dialog.geometry().center() - editor.geometry().center();
        // A tolerance and not an exact match: window frames and the placing by the window system
        // can shift the centre a little.
        QVERIFY2(offset.manhattanLength() < 100, "centred over the editor");
        editor.move(120, 60);
        // The editor's own move is awaited first. Comparing offsets earlier could pass with both
        // windows still in their old places.
        QTRY_COMPARE(editor.pos(), QPoint(120, 60));
        QTRY_COMPARE(dialog.geometry().center() - editor.geometry().center(), offset);
    }

    void window_attributes() {
        QCOMPARE(w().windowTitle(), QStringLiteral("Standard Midi File"));
        QCOMPARE(w().size(), QSize(390, 440));
        QVERIFY(w().isHidden());
        // The dialog may be resized within wide limits although it opens at a fixed size, which is
        // how the controls to the right of x = 390 come into view.
        QCOMPARE(w().minimumSize(), QSize(64, 64));
        QCOMPARE(w().maximumSize(), QSize(32000, 32000));
        const Qt::WindowFlags flags = w().windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }

    void controls_positions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Positions are those in the dialog's content. PushButton1, Lb and BpmEF start at x = 410,
        // beyond the opening width of 390, and appear when the window is widened.
        QTest::newRow("PushButton1") << "PushButton1" << QRect(410, 14, 80, 20);
        QTest::newRow("Lb") << "Lb" << QRect(410, 149, 460, 174);
        QTest::newRow("ConvPB") << "ConvPB" << QRect(290, 400, 80, 20);
        QTest::newRow("KestoMusicEF") << "KestoMusicEF" << QRect(10, 94, 370, 218);
        QTest::newRow("TrackPM") << "TrackPM" << QRect(103, 61, 188, 20);
        QTest::newRow("BpmEF") << "BpmEF" << QRect(410, 99, 80, 22);
        QTest::newRow("StaticText1") << "StaticText1" << QRect(10, 65, 89, 20);
        QTest::newRow("CancelPB") << "CancelPB" << QRect(189, 400, 90, 20);
        QTest::newRow("StaticText2") << "StaticText2" << QRect(10, 14, 330, 39);
        QTest::newRow("StaticText3") << "StaticText3" << QRect(10, 345, 119, 20);
        QTest::newRow("NoteLenPM") << "NoteLenPM" << QRect(141, 342, 229, 20);
        QTest::newRow("BpmST") << "BpmST" << QRect(141, 374, 163, 20);
        QTest::newRow("IncludeZeroST") << "IncludeZeroST" << QRect(15, 319, 355, 20);
        QTest::newRow("ChannelPM") << "ChannelPM" << QRect(303, 61, 77, 20);
    }
    void controls_positions() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        // The controls are looked up by object name, so each must carry the name of its member.
        auto* control = w().findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), geometry);
    }

    void controls_designValues() {
        QCOMPARE(w().PushButton1->text(), QStringLiteral("Read"));
        QCOMPARE(w().ConvPB->text(), QStringLiteral("OK"));
        // OK stays disabled until there is a conversion to hand over.
        QVERIFY(!w().ConvPB->isEnabled());
        QCOMPARE(w().CancelPB->text(), QStringLiteral("キャンセル"));
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return would
        // then press one of them.
        for (QPushButton* button : {w().PushButton1, w().ConvPB, w().CancelPB}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        QCOMPARE(w().StaticText1->text(), QStringLiteral("トラック番号："));
        QCOMPARE(w().StaticText2->text(),
                 QStringLiteral("トラック番号および音符の対応を選択して下さい..."));
        QCOMPARE(w().StaticText3->text(), QStringLiteral("音符の対応："));
        // The design texts of label and field differ, 144 against 120. After a load the label
        // follows the field and is written with blanks around the equals sign, as in (BPM = 120).
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM=144)"));
        QCOMPARE(w().BpmEF->text(), QStringLiteral("120"));
        QCOMPARE(w().IncludeZeroST->text(),
                 QStringLiteral("※音の長さ０の音符がいくつか含まれています..."));
        QVERIFY(w().IncludeZeroST->isHidden());
        QCOMPARE(w().IncludeZeroST->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(w().IncludeZeroST->font().bold());
        QVERIFY(Music().isEmpty());
        QCOMPARE(w().TrackPM->count(), 0);
        QStringList channels;
        // Channels are numbered from 0 to 15, as in the status bytes, so the menu row and the
        // channel number are the same.
        for (int ch = 0; ch < 16; ++ch) {
            channels << QStringLiteral("CH=%1").arg(ch);
        }
        QCOMPARE(Rows(w().ChannelPM), channels);
        QCOMPARE(w().ChannelPM->currentIndex(), 0);
        QCOMPARE(Rows(w().NoteLenPM),
                 (QStringList{QStringLiteral("8 = 8分音符"), QStringLiteral("8 = 16分音符"),
                              QStringLiteral("8 = 32分音符")}));
        QCOMPARE(w().NoteLenPM->currentIndex(), 0);
        // Mapping row 0 stands for the factor 1.0, row 1 for 2.0 and row 2 for 4.0.
        QCOMPARE(w().Session().noteLen(), 1.0);
        QCOMPARE(w().Session().channel(), 0);
        QVERIFY(w().Session().file() == nullptr);
    }

    // Opening a pop-up-style menu measures every row: seconds for 800,000 tracks.
    void menus_measureOnlyTheRowsTheyShow() {
        // Three settings together keep a huge menu quick: the drop-down is a plain scrolling list,
        // the closed box does not take its width from the rows, and the list measures one row and
        // uses that height for the rest.
        for (const QComboBox* menu : {w().TrackPM, w().ChannelPM, w().NoteLenPM}) {
            QCOMPARE(menu->style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, menu), 0);
            QCOMPARE(menu->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
            auto* list = qobject_cast<QListView*>(menu->view());
            QVERIFY(list != nullptr && list->uniformItemSizes());
        }
    }

    void list_columnsAndHeading() {
        QCOMPARE(w().Lb->columnCount(), 6);
        QVERIFY(!w().Lb->isHeaderHidden());
        // Column 4 is zero pixels wide and so cannot be seen, yet it still counts among the six.
        const QList<int> widths = {100, 120, 100, 100, 0, 80};
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(w().Lb->columnWidth(column), widths.at(column));
            QVERIFY(w().Lb->headerItem()->text(column).isEmpty());
        }
        QCOMPARE(w().Lb->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(w().Lb->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(w().Lb->topLevelItemCount(), 0);
    }

    void japaneseText_rendersWithoutMissingGlyphs() {
        // A file is loaded first, so that the track menu and the list hold text as well; both are
        // empty in a new dialog.
        Load(QStringLiteral("named.mid"), ThreeNamedTracksFile());
        QStringList missing;
        for (const QLabel* label : w().findChildren<QLabel*>()) {
            missing << MissingGlyphs(label->text(), label->font());
        }
        for (const QPushButton* button : w().findChildren<QPushButton*>()) {
            missing << MissingGlyphs(button->text(), button->font());
        }
        // A check box is neither a QLabel nor a QPushButton, so the two loops above miss it.
        missing << MissingGlyphs(w().FaithfulCB->text(), w().FaithfulCB->font());
        for (const QComboBox* menu : w().findChildren<QComboBox*>()) {
            for (const QString& row : Rows(menu)) {
                missing << MissingGlyphs(row, menu->font());
            }
        }
        // Column 0 holds the Japanese headings; column 1 has just numbers and blanks.
        for (const QString& cell : ListColumn(w().Lb, 0)) {
            missing << MissingGlyphs(cell, w().Lb->font());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // ---- Loading and listing

    void load_formatOneListsTracksAndConvertsRowOne() {
        const QString file = fixtures_.Write(QStringLiteral("named.mid"), ThreeNamedTracksFile());
        // 2 is the editor's mapping, which the listing check expects. A QCOMPARE that fails in
        // there returns from the helper alone.
        Run(file, 2, [this](ZanMidiWindow* dialog) {
            CheckFormatOneListing();
            dialog->CancelPB->click();
        });
    }

    void load_formatZeroConvertsItsOnlyTrack() {
        Load(QStringLiteral("zero.mid"), FormatZeroFile());
        // A track without a name is listed by its number, with no colon behind it.
        QCOMPARE(Rows(w().TrackPM), QStringList{QStringLiteral("0")});
        QCOMPARE(w().TrackPM->currentIndex(), 0);
        QCOMPARE(Music(), QStringLiteral("1O3C"));
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM = 120)"));
        // Row 0 of the list is the heading and row 1 the format.
        QCOMPARE(ListColumn(w().Lb, 1).at(1), QStringLiteral("0"));
    }

    void load_trackLabels_data() {
        QTest::addColumn<QByteArray>("name1");
        QTest::addColumn<QByteArray>("name2");
        QTest::addColumn<QString>("label");
        QTest::newRow("two names") << QByteArray("A") << QByteArray("B") << "1: A: B";
        QTest::newRow("utf-8") << QStringLiteral("ピアノ").toUtf8() << QByteArray() << "1: ピアノ";
        QTest::newRow("shift_jis")
            << QByteArray::fromHex("83738341836d") << QByteArray() << "1: ピアノ";
        // The encodings are tried until one fits. A lone 0xE9 at the end opens a multi-byte
        // character in both UTF-8 and Shift_JIS and so is valid in neither, which leaves Latin-1.
        QTest::newRow("latin-1") << QByteArray("Caf\xe9") << QByteArray() << "1: Café";
    }
    void load_trackLabels() {
        QFETCH(QByteArray, name1);
        QFETCH(QByteArray, name2);
        QFETCH(QString, label);
        TrackEvents named = TrackEvents().meta(0, 0x03, Bytes(name1.begin(), name1.end()));
        // Without a second name no event is written at all; an empty name event would be a
        // different case.
        if (!name2.isEmpty()) {
            named.meta(0, 0x03, Bytes(name2.begin(), name2.end()));
        }
        Load(QStringLiteral("label.mid"), SmfBuilder()
                                              .header(1, 480, 2)
                                              .track(TrackEvents().end())
                                              .track(WholeNote(named, 0, 0, 60).end())
                                              .bytes());
        // The name was put on the second track, the first being empty, so its label is in row 1.
        QCOMPARE(w().TrackPM->itemText(1), label);
    }

    // ---- OK, Cancel, close box

    void ok_returnsTheFirstExample() {
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile());
        const QString result = Run(file, 1, [](ZanMidiWindow* dialog) { dialog->ConvPB->click(); });
        QCOMPARE(result, QStringLiteral("4O3C8D 4E1G4G@@@@@120@@@@@5"));
    }

    void ok_returnsTheUsersEdit() {
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile());
        const QString result = Run(file, 1, [](ZanMidiWindow* dialog) {
            dialog->KestoMusicEF->setFocus();
            // Ctrl+End puts the caret behind the last note, so the typed letters are appended. BPM
            // and program in the result still come from the conversion.
            QTest::keyClick(dialog->KestoMusicEF, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(dialog->KestoMusicEF, QStringLiteral("AB"));
            dialog->ConvPB->click();
        });
        QCOMPARE(result, QStringLiteral("4O3C8D 4E1G4GAB@@@@@120@@@@@5"));
    }

    // The field holds the conversion as it is (no line breaks for the display); copying it out
    // gives it back, and OK hands over exactly the conversion or exactly the user's edit.
    void longMusic_isShownAndReturnedExactly() {
        TrackEvents notes;
        for (std::uint32_t i = 0; i < 1500; ++i) {
            const auto note = static_cast<std::uint8_t>(i % 2 == 0 ? 60 : 62);
            notes.at(i * 480, {0x90, note, 100}).at(i * 480 + 480, {0x80, note, 0});
        }
        const Bytes bytes = SmfBuilder().header(0, 480).track(notes.end()).bytes();
        // The converter is called directly on the same bytes, with track 0, channel 0 and factor
        // 1, the choices the dialog makes for a format 0 file. Whatever the dialog then adds or
        // loses shows as a difference.
        const std::string expected =
            korrin::KestoMusicConverter::Convert(korrin::ZanMidiClass(bytes), 0, 0, 1.0).music;
        QVERIFY(expected.size() > 1500);
        const QString file = fixtures_.Write(QStringLiteral("long.mid"), bytes);
        // Takes what stands before the first @, which is the music part of the result.
        const auto musicOf = [](const QString& result) { return result.section('@', 0, 0); };
        QString shown;
        QString copied;
        const QString untouched = Run(file, 1, [&shown, &copied](ZanMidiWindow* dialog) {
            shown = dialog->KestoMusicEF->toPlainText();
            dialog->KestoMusicEF->selectAll();
            dialog->KestoMusicEF->copy();
            copied = QGuiApplication::clipboard()->text();
            dialog->ConvPB->click();
        });
        QCOMPARE(shown, QString::fromStdString(expected));
        QCOMPARE(copied, shown);
        QCOMPARE(musicOf(untouched), QString::fromStdString(expected));
        // Edited, the field's text is what the user sees and gets.
        const QString edited = Run(file, 1, [](ZanMidiWindow* dialog) {
            QTest::keyClick(dialog->KestoMusicEF, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(dialog->KestoMusicEF, QStringLiteral("E"));
            dialog->ConvPB->click();
        });
        QCOMPARE(musicOf(edited), shown + QStringLiteral("E"));
    }

    void anotherChoice_replacesTheUsersEdit() {
        Load(QStringLiteral("first.mid"), FirstExampleFile());
        w().KestoMusicEF->setPlainText(QStringLiteral("edited"));
        w().ChannelPM->setCurrentIndex(1);
        // A channel without notes in a track that has channel events gives an empty result and
        // replaces the edit. A track with no channel events at all keeps the old result instead,
        // as trackWithoutChannelEvents_beepsAndKeepsThePreviousResult shows.
        QCOMPARE(Music(), QString());
        w().KestoMusicEF->setPlainText(QStringLiteral("edited"));
        w().ChannelPM->setCurrentIndex(0);
        QCOMPARE(Music(), QStringLiteral("4O3C8D 4E1G4G"));
    }

    void closeWithoutOk_returnsNothing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void closeWithoutOk_returnsNothing() {
        QFETCH(int, how);
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile());
        const QString result = Run(file, 1, [how](ZanMidiWindow* dialog) {
            // The conversion had succeeded before the dialog was left, so the empty result comes
            // from the way of leaving and not from the file.
            QCOMPARE(dialog->Session().program(), "5");
            if (how == 0) {
                dialog->CancelPB->click();
            } else if (how == 1) {
                dialog->close();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QCOMPARE(result, kNothing);
    }

    void getMidiData_withoutAFileReturnsEmptyAtOnce() {
        // No file gives an empty string and not the ten @ signs of a cancelled import, and the
        // dialog does not open.
        QCOMPARE(w().GetMidiData(QString(), 1), QString());
        QVERIFY(w().isHidden());
        QVERIFY(w().Session().file() == nullptr);
    }

    void sharedInstance_endsAfterEachImport() {
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile());
        QPointer<ZanMidiWindow> first = ZanMidiWindow::Instance();
        QCOMPARE(ZanMidiWindow::Instance(), first.data());
        WhenModal<ZanMidiWindow>([](ZanMidiWindow* dialog) { dialog->CancelPB->click(); });
        QCOMPARE(first->GetMidiData(file, 1), kNothing);
        // The shared dialog goes away once the event loop runs again, not at the moment
        // GetMidiData returns; QPointer turns null when it does.
        QTRY_VERIFY(first.isNull());
        QPointer<ZanMidiWindow> second = ZanMidiWindow::Instance();
        // A new dialog may land at the old address, so the pointers are not compared. An empty
        // session shows that it is a fresh one.
        QVERIFY(second->Session().file() == nullptr);
        // This one runs no import that would end it, so the test deletes it.
        delete second.data();
    }

    // ---- Menus and the BPM field

    void mapping_menuConvertsWithItsFactor() {
        Load(QStringLiteral("first.mid"), FirstExampleFile());
        w().NoteLenPM->setCurrentIndex(2);
        QCOMPARE(w().Session().noteLen(), 4.0);
        // The factor is 4: the quarter C becomes a whole note and the eighth D a half. The whole G
        // becomes four whole notes and the quarter G one more, which makes the five G. The BPM
        // goes from 120 to 480 to match.
        QCOMPARE(Music(), QStringLiteral("1O3C2D 1EGGGGG"));
        QCOMPARE(w().BpmEF->text(), QStringLiteral("480"));
        QCOMPARE(w().BpmST->text(), QStringLiteral("(BPM = 480)"));
    }

    void channel_convertsThatChannelOnly() {
        // One track with two channels: channel 0 has program 3 and note 60, channel 9 has program
        // 7 and note 38 a whole note later. Both music and program must follow the chosen channel.
        TrackEvents mixed = WholeNote(TrackEvents().at(0, {0xC9, 7}).at(0, {0xC0, 3}), 0, 0, 60);
        mixed = WholeNote(mixed, 1920, 9, 38);
        Load(QStringLiteral("drums.mid"), SmfBuilder().header(0, 480).track(mixed.end()).bytes());
        QCOMPARE(Music(), QStringLiteral("1O3C"));
        QCOMPARE(Program(), QStringLiteral("3"));
        w().ChannelPM->setCurrentIndex(9);
        QCOMPARE(w().Session().channel(), 9);
        QCOMPARE(Music(), QStringLiteral("1O1D"));
        QCOMPARE(Program(), QStringLiteral("7"));
    }

    // Under the menus: which channels of the chosen track hold notes, and in words when the
    // chosen one holds none. Track 0 has no channel events, track 1 notes on channels 8 and
    // 15 only, track 2 one note on channel 0.
    void notes_tellWhereTheChosenTracksNotesAre_data() {
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("text");
        const QString track1 = QStringLiteral("音符: CH=8 (3), CH=15 (1)");
        for (const bool background : {false, true}) {
            const char* how = background ? "in the background" : "at once";
            QTest::addRow("default track, empty channel 0, %s", how)
                << background << 1 << 0 << QStringLiteral("CH=0 には音符がありません。") + track1;
            QTest::addRow("channel 8, %s", how) << background << 1 << 8 << track1;
            QTest::addRow("track 2, %s", how)
                << background << 2 << 0 << QStringLiteral("音符: CH=0 (1)");
            QTest::addRow("track 2, empty channel 8, %s", how)
                << background << 2 << 8
                << QStringLiteral("CH=8 には音符がありません。音符: CH=0 (1)");
            QTest::addRow("no channel events, %s", how)
                << background << 0 << 0 << QStringLiteral("このトラックには音符がありません。");
        }
    }
    void notes_tellWhereTheChosenTracksNotesAre() {
        QFETCH(bool, background);
        QFETCH(int, track);
        QFETCH(int, channel);
        QFETCH(QString, text);
        // A limit of 0 sends even this small file through the background path, so both paths have
        // to give the same texts.
        if (background) {
            w().setConvertInBackgroundFrom(0);
        }
        // Three notes on channel 8, at ticks 0, 1920 and 3840, and one on channel 15 beside the
        // last: the counts (3) and (1) in the expected text.
        TrackEvents high = WholeNote(WholeNote(TrackEvents(), 0, 8, 60), 1920, 8, 62);
        high = WholeNote(WholeNote(high, 3840, 8, 64), 3840, 15, 40);
        Load(QStringLiteral("channels.mid"),
             SmfBuilder()
                 .header(1, 480, 3)
                 .track(TrackEvents().meta(0, 0x51, kTempo120).end())
                 .track(high.end())
                 .track(WholeNote(TrackEvents(), 0, 0, 72).end())
                 .bytes());
        // The channel is set while the default track 1 is still chosen, then the track. In the
        // background case each change starts a conversion, hence a wait after both.
        w().ChannelPM->setCurrentIndex(channel);
        Settle();
        w().TrackPM->setCurrentIndex(track);
        Settle();
        // The tooltip carries the whole text, while the label may be cut.
        QCOMPARE(w().NotesST->toolTip(), text);
        const QString shown = w().NotesST->text();
        // A cut label ends in an ellipsis (U+2026). Without that last character it must be the
        // beginning of the full text.
        QVERIFY2(shown == text ||
                     (shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1))),
                 qPrintable(shown));
        QVERIFY(w().NotesST->isVisible());
        QVERIFY(QRect(0, 0, ZanMidiWindow::kContentWidth, ZanMidiWindow::kContentHeight)
                    .contains(w().NotesST->geometry()));
        // A new file forgets the old one's notes until it is read.
        w().LoadMidiData(fixtures_.Path(QStringLiteral("gone.mid")));
        // Checked before the load can finish, so it is the start of a load that empties the line.
        // After the wait the file has proved missing and the line stays empty.
        QVERIFY(w().NotesST->text().isEmpty());
        Settle();
        QVERIFY(w().NotesST->text().isEmpty());
    }

    void widening_revealsReadListAndBpm_typing90() {
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile());
        const QString result = Run(file, 1, [](ZanMidiWindow* dialog) {
            const QRect before = dialog->KestoMusicEF->geometry();
            dialog->resize(900, 440);
            // The new size may arrive later than the call, so it is awaited before anything is
            // measured.
            QTRY_COMPARE(dialog->width(), 900);
            // Widening uncovers what lies to the right and does not stretch the music field.
            QCOMPARE(dialog->KestoMusicEF->geometry(), before);
            for (QWidget* control :
                 {static_cast<QWidget*>(dialog->PushButton1), static_cast<QWidget*>(dialog->BpmEF),
                  static_cast<QWidget*>(dialog->Lb)}) {
                QVERIFY(control->isVisible());
                QVERIFY(dialog->rect().contains(control->geometry().topLeft()));
            }
            QCOMPARE(dialog->Lb->topLevelItemCount(), 6);
            dialog->BpmEF->setFocus();
            // With the old number selected, the typed 90 replaces it. The label follows the
            // typing, and OK returns 90 with the music unchanged: the field alters the tempo
            // handed over, not the note lengths.
            dialog->BpmEF->selectAll();
            QTest::keyClicks(dialog->BpmEF, QStringLiteral("90"));
            QCOMPARE(dialog->BpmST->text(), QStringLiteral("(BPM = 90)"));
            dialog->ConvPB->click();
        });
        QCOMPARE(result, QStringLiteral("4O3C8D 4E1G4G@@@@@90@@@@@5"));
    }

    void zeroLengthWarning_showsForZeroLengths() {
        Load(QStringLiteral("short.mid"),
             SmfBuilder()
                 .header(0, 480)
                 .track(TrackEvents().at(0, {0x90, 60, 100}).at(200, {0x80, 60, 0}).end())
                 .bytes());
        // 200 ticks are less than an eighth (240) at 480 ticks a quarter, and the note is written
        // with the length 0.
        QCOMPARE(Music(), QStringLiteral("0.O3C"));
        QVERIFY(w().Session().includeZero());
        QVERIFY(!w().IncludeZeroST->isHidden());
        // A second file without such notes must take the warning away again.
        Load(QStringLiteral("zero.mid"), FormatZeroFile());
        QVERIFY(!w().Session().includeZero());
        QVERIFY(w().IncludeZeroST->isHidden());
    }

    // ---- Files that cannot be read or converted

    void unreadableFile_isExplainedAndNothingCanBeTaken_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("not MIDI") << "notes.mid" << QByteArray("hello, this is text\n")
                                  << "ヘッダー（MThd）がありません";
        QTest::newRow("empty") << "empty.mid" << QByteArray() << "ファイルが空です";
        // The size is given because the literal contains zero bytes and would otherwise end at the
        // first one. The 13 bytes are the 4 of the tag, the 4 of the length and 5 of data, where a
        // standard header has a length of 6.
        QTest::newRow("wrong header length")
            << "short.mid" << QByteArray("MThd\0\0\0\x05\0\0\0\1\1", 13)
            << "ヘッダー（MThd）が壊れています";
        // An empty name makes the test use a path that was never written.
        QTest::newRow("missing") << "" << QByteArray() << "ファイルが見つかりません";
    }
    void unreadableFile_isExplainedAndNothingCanBeTaken() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        // A good file first: its result must not survive into the bad one.
        Load(QStringLiteral("first.mid"), FirstExampleFile());
        QVERIFY(w().ConvPB->isEnabled());
        const QString file = name.isEmpty()
                                 ? fixtures_.Path(QStringLiteral("gone.mid"))
                                 : fixtures_.Write(name, Bytes(content.begin(), content.end()));
        w().LoadMidiData(file);
        Settle();
        // One message for one failure, and no beep: the beep belongs to a track without notes.
        QCOMPARE(boxes_.texts.size(), 1);
        QVERIFY2(boxes_.texts.front().contains(why), qPrintable(boxes_.texts.front()));
        CheckPointsToControlsInSight(boxes_.texts.front());
        QVERIFY(!w().ConvPB->isEnabled());
        QVERIFY(Music().isEmpty());
        QCOMPARE(boxes_.beeps, 0);
        QCOMPARE(w().TrackPM->count(), 0);
        // Rows 1 to 3 are format, track count and ticks. They go back to 0, so no figure of the
        // good file remains.
        QCOMPARE(ListColumn(w().Lb, 1).mid(1, 3),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        // Still usable: another file loads and converts.
        w().LoadMidiData(fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile()));
        Settle();
        QCOMPARE(Music(), QStringLiteral("4O3C8D 4E1G4G"));
        QVERIFY(w().ConvPB->isEnabled());
    }

    // Refused from its size alone: the sparse file is never read.
    void fileOverTheInputLimit_isExplained() {
        const QString file = fixtures_.Write(QStringLiteral("huge.mid"), FirstExampleFile());
        // The file begins with a valid MIDI file and is then stretched to one byte over the limit,
        // so its size is the sole reason to refuse it.
        QVERIFY(QFile(file).resize(static_cast<qint64>(korrin::kInputLimitBytes) + 1));
        w().show();
        w().LoadMidiData(file);
        Settle();
        QCOMPARE(boxes_.texts.size(), 1);
        QVERIFY2(boxes_.texts.front().contains(
                     QStringLiteral("「huge.mid」を開けませんでした。256 MiB")),
                 qPrintable(boxes_.texts.front()));
        CheckPointsToControlsInSight(boxes_.texts.front());
        QCOMPARE(w().TrackPM->count(), 0);
        QVERIFY(!w().ConvPB->isEnabled());
    }

    void notMidi_isToldOnceTheDialogShowsAndCancelReturnsNothing() {
        const QString file = fixtures_.Write(QStringLiteral("text.mid"), {'a', 'b', 'c'});
        const QString result = Run(file, 1, [this](ZanMidiWindow* dialog) {
            // Loaded before the dialog showed: the box waits for it, so it opens above it.
            QTRY_COMPARE(boxes_.texts.size(), 1);
            QVERIFY(boxes_.texts.front().contains(QStringLiteral("text.mid")));
            QVERIFY(!dialog->ConvPB->isEnabled());
            dialog->ConvPB->click(); // disabled: does nothing
            dialog->CancelPB->click();
        });
        QCOMPARE(result, kNothing);
    }

    void trackWithoutChannelEvents_beepsAndKeepsThePreviousResult() {
        Load(QStringLiteral("first.mid"), FirstExampleFile());
        QVERIFY(boxes_.texts.isEmpty());
        // Track 0 holds no notes. A file this small is converted within the call, so the outcome
        // can be checked without waiting.
        w().TrackPM->setCurrentIndex(0);
        QCOMPARE(boxes_.beeps, 1);
        QCOMPARE(boxes_.texts, QStringList{kNoNotes});
        // The music shown still belongs to track 1 although the menu now says 0, and OK stays
        // enabled to hand it over.
        QCOMPARE(Music(), QStringLiteral("4O3C8D 4E1G4G"));
        QCOMPARE(Program(), QStringLiteral("5"));
        QVERIFY(w().ConvPB->isEnabled());
    }

    void divisionZero_isExplained() {
        // A note length is its ticks divided by the ticks of a quarter, so 0 there leaves nothing
        // to convert. The file itself can be read, so its track is listed while OK stays disabled.
        Load(QStringLiteral("div0.mid"),
             SmfBuilder().header(0, 0).track(WholeNote(TrackEvents(), 0, 0, 60).end()).bytes());
        QCOMPARE(boxes_.texts.size(), 1);
        QVERIFY2(boxes_.texts.front().contains(QStringLiteral("Ticks数が0")),
                 qPrintable(boxes_.texts.front()));
        CheckPointsToControlsInSight(boxes_.texts.front());
        QVERIFY(Music().isEmpty());
        QVERIFY(!w().ConvPB->isEnabled());
        QCOMPARE(w().TrackPM->count(), 1);
    }

    void hugeResult_isCutAndSaidSo() {
        // One tick per quarter and a note of 2^28 ticks: 67 million whole notes asked for.
        Load(QStringLiteral("huge.mid"),
             SmfBuilder()
                 .header(0, 1)
                 .track(TrackEvents().at(0, {0x90, 60, 100}).at(0x0FFFFFFF, {0x80, 60, 0}).end())
                 .bytes());
        QCOMPARE(boxes_.texts.size(), 1);
        QVERIFY2(boxes_.texts.front().contains(QStringLiteral("打ち切られています")),
                 qPrintable(boxes_.texts.front()));
        QVERIFY(w().ConvPB->isEnabled());
        const qsizetype limit = korrin::KestoMusicConverter::kMusicLimitBytes;
        const qsizetype shown = w().KestoMusicEF->textLength();
        // The cut need not fall on the limit exactly: the text has to be more than half of it and
        // may pass it by less than one percent.
        QVERIFY(shown > limit / 2 && shown < limit + limit / 100);
    }

    // ---- The faithful conversion

    void faithful_boxSitsInFreeSpaceUnchecked() {
        QCOMPARE(w().FaithfulCB->text(), QStringLiteral("正確に変換（休符・音程・和音）"));
        QVERIFY(!w().FaithfulCB->isChecked());
        QVERIFY(w().FaithfulReportST->isHidden());
        const QRect content(0, 0, ZanMidiWindow::kContentWidth, ZanMidiWindow::kContentHeight);
        for (const QWidget* added :
             {static_cast<QWidget*>(w().FaithfulCB), static_cast<QWidget*>(w().FaithfulReportST)}) {
            QVERIFY(content.contains(added->geometry()));
            // Direct children only, because the geometry of a nested widget is relative to its own
            // parent and could not be compared with these.
            for (const QWidget* control :
                 w().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (control == w().FaithfulCB || control == w().FaithfulReportST) {
                    continue;
                }
                QVERIFY2(!added->geometry().intersects(control->geometry()),
                         qPrintable(added->objectName() + " overlaps " + control->objectName()));
            }
        }
        const QFontMetrics metrics(w().FaithfulCB->font());
        // The check mark takes part of the width as well, so the text must fit with 20 pixels to
        // spare.
        QVERIFY(metrics.horizontalAdvance(w().FaithfulCB->text()) + 20 <= w().FaithfulCB->width());
    }

    void faithful_checkingRerunsWithReportAndUncheckingRestores_data() {
        QTest::addColumn<int>("mappingRow");
        QTest::addColumn<double>("noteLen");
        QTest::newRow("8 = 8分音符") << 0 << 1.0;
        QTest::newRow("8 = 16分音符") << 1 << 2.0;
    }
    void faithful_checkingRerunsWithReportAndUncheckingRestores() {
        QFETCH(int, mappingRow);
        QFETCH(double, noteLen);
        const Bytes bytes = FirstExampleFile();
        // Converted apart from the dialog with its default choices, track 1 and channel 0. The
        // outcome is checked next, since two failed conversions could also look equal.
        const korrin::FaithfulMusicResult expected =
            korrin::FaithfulConverter::Convert(korrin::ZanMidiClass(bytes), 1, 0, noteLen);
        QCOMPARE(expected.result.outcome, korrin::KestoMusicResult::Outcome::Converted);
        Load(QStringLiteral("first.mid"), bytes);
        w().NoteLenPM->setCurrentIndex(mappingRow);
        // Taken after the mapping is set, so that unchecking the box has to bring back the plain
        // result of that same mapping.
        const QString plain = Music();
        w().FaithfulCB->setChecked(true);
        QCOMPARE(Music(), QString::fromStdString(expected.result.music));
        // Makes sure the example tells the two conversions apart; otherwise checking the box would
        // prove nothing.
        QVERIFY(Music() != plain);
        QCOMPARE(w().BpmEF->text(), QString::fromStdString(korrin::FormatBpm(expected.result.bpm)));
        QCOMPARE(Program(), QStringLiteral("5"));
        QVERIFY(!w().FaithfulReportST->isHidden());
        const QString line = w().FaithfulReportST->text();
        QVERIFY2(line.startsWith(QStringLiteral("音符 %1・休符 %2")
                                     .arg(expected.report.notesWritten)
                                     .arg(expected.report.restsWritten)),
                 qPrintable(line));
        // The line under the box is a short form that must fit its label; the tooltip holds the
        // full report.
        QVERIFY(w().FaithfulReportST->fontMetrics().horizontalAdvance(line) <=
                w().FaithfulReportST->width());
        QVERIFY(w().FaithfulReportST->toolTip().contains(
            QStringLiteral("書いた音符: %1").arg(expected.report.notesWritten)));
        // Other choices keep converting faithfully while the box is checked.
        w().ChannelPM->setCurrentIndex(1);
        // A channel without notes empties the music but keeps the report in view, for it follows
        // the box and not the result.
        QVERIFY(Music().isEmpty());
        QVERIFY(!w().FaithfulReportST->isHidden());
        w().ChannelPM->setCurrentIndex(0);
        QCOMPARE(Music(), QString::fromStdString(expected.result.music));
        w().FaithfulCB->setChecked(false);
        QCOMPARE(Music(), plain);
        QVERIFY(w().FaithfulReportST->isHidden());
    }

    void faithful_okReturnsTheResultTextAsUsual() {
        const Bytes bytes = FirstExampleFile();
        const korrin::FaithfulMusicResult expected =
            korrin::FaithfulConverter::Convert(korrin::ZanMidiClass(bytes), 1, 0, 1.0);
        const QString file = fixtures_.Write(QStringLiteral("first.mid"), bytes);
        const QString result = Run(file, 1, [](ZanMidiWindow* dialog) {
            dialog->FaithfulCB->click();
            dialog->ConvPB->click();
        });
        // The BPM is the one the conversion chose for the editor's slider.
        QCOMPARE(result, QString::fromStdString(expected.result.music) + QStringLiteral("@@@@@") +
                             QString::number(expected.result.bpm) + QStringLiteral("@@@@@5"));
    }

    // ---- Loading and converting off the GUI thread

    void load_showsItIsBusyUntilDone() {
        // isVisible() is true only for children of a shown window, so the dialog must be open for
        // the checks on the busy signs.
        w().show();
        w().LoadMidiData(fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile()));
        // No event loop runs between the call and these checks, so they see the state in which
        // LoadMidiData returns: the old choices gone, OK off and the file not yet read.
        QVERIFY(w().busy());
        QVERIFY(w().BusyST->isVisible());
        QVERIFY(w().BusyBar->isVisible());
        QCOMPARE(w().BusyST->text(), QStringLiteral("読み込み中..."));
        QVERIFY(!w().ConvPB->isEnabled());
        QCOMPARE(w().TrackPM->count(), 0);
        Settle();
        QVERIFY(w().BusyST->isHidden());
        QVERIFY(w().BusyBar->isHidden());
        QCOMPARE(Music(), QStringLiteral("4O3C8D 4E1G4G"));
        QVERIFY(w().ConvPB->isEnabled());
    }

    // Choices made one after another while a large file converts: only the last one's outcome
    // shows (and only its beep sounds); OK waits for it. Track 0 holds no notes (it beeps and
    // keeps the previous result), 1 is the piano, 2 the bass.
    void largeFile_theLastChoiceWins_data() {
        QTest::addColumn<QList<int>>("tracks");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("beeps");
        QTest::newRow("2") << QList<int>{2} << 2 << 0;
        QTest::newRow("2, 1") << QList<int>{2, 1} << 1 << 0;
        // Track 0 alone would beep. Overtaken by track 2 its outcome is dropped, and the beep with
        // it.
        QTest::newRow("0 superseded by 2") << QList<int>{0, 2} << 2 << 0;
        QTest::newRow("2, 0, 1") << QList<int>{2, 0, 1} << 1 << 0;
        // Nothing overtakes it, so it beeps once and track 1, converted on loading, stays in the
        // field.
        QTest::newRow("0 alone") << QList<int>{0} << 1 << 1;
    }
    void largeFile_theLastChoiceWins() {
        QFETCH(QList<int>, tracks);
        QFETCH(int, shown);
        QFETCH(int, beeps);
        // A limit of 0 treats this small file as a large one. It is set before the load, so the
        // first conversion runs in the background as well.
        w().setConvertInBackgroundFrom(0);
        Load(QStringLiteral("named.mid"), ThreeNamedTracksFile());
        const korrin::ZanMidiClass midi(ThreeNamedTracksFile());
        const auto music = [&midi](int track) {
            return QString::fromStdString(
                korrin::KestoMusicConverter::Convert(midi, static_cast<std::size_t>(track), 0, 1.0)
                    .music);
        };
        QCOMPARE(Music(), music(1));
        // No waiting between the choices, so each new one arrives while the one before is still
        // unfinished.
        for (const int track : tracks) {
            w().TrackPM->setCurrentIndex(track);
            QVERIFY(w().busy());
            QVERIFY(!w().ConvPB->isEnabled());
        }
        QCOMPARE(w().BusyST->text(), QStringLiteral("変換中..."));
        Settle();
        QCOMPARE(Music(), music(shown));
        QCOMPARE(boxes_.beeps, beeps);
        QVERIFY(w().ConvPB->isEnabled());
    }

    // A result of more than a piece goes into the field over several turns of the event loop,
    // the field read-only meanwhile; OK meanwhile returns the whole conversion.
    void veryLongMusic_goesInByPiecesAndOkReturnsItWhole() {
        TrackEvents notes;
        // Octaves apart, so that every note names its octave.
        for (std::uint32_t i = 0; i < 100000; ++i) {
            const auto note = static_cast<std::uint8_t>(i % 2 == 0 ? 48 : 72);
            notes.at(i * 480, {0x90, note, 100}).at(i * 480 + 480, {0x80, note, 0});
        }
        const Bytes bytes = SmfBuilder().header(0, 480).track(notes.end()).bytes();
        const QString expected = QString::fromStdString(
            korrin::KestoMusicConverter::Convert(korrin::ZanMidiClass(bytes), 0, 0, 1.0).music);
        // Guards the test itself: a shorter text could go in at once and nothing below would be
        // tested.
        QVERIFY(expected.size() > 2 * korrin::PlainTextFill::kPieceChars);
        const QString file = fixtures_.Write(QStringLiteral("verylong.mid"), bytes);
        // What the field held at each change, while it was being filled.
        QList<bool> readOnly;
        QList<qsizetype> sizes;
        auto watch = connect(w().KestoMusicEF, &korrin::MusicStringField::textChanged, this, [&] {
            readOnly << w().KestoMusicEF->isReadOnly();
            sizes << w().KestoMusicEF->textLength();
        });
        w().show();
        w().LoadMidiData(file);
        Settle();
        disconnect(watch);
        // The first change made while the field is read-only marks the start of the filling;
        // earlier changes, such as emptying the field, are made while it is writable.
        const qsizetype firstAddition = readOnly.indexOf(true);
        QVERIFY(firstAddition >= 0);
        QVERIFY(sizes.at(firstAddition) < expected.size());
        // At least two changes from there on show that the text came in pieces and not in one go.
        QVERIFY(sizes.size() - firstAddition >= 2);
        QVERIFY(!w().KestoMusicEF->isReadOnly());
        QCOMPARE(Music(), expected);
        // The pieces must not be undoable, or the user could step back into half a conversion.
        QVERIFY(!w().KestoMusicEF->isUndoAvailable());
        // GetMidiData opens the dialog itself, so it is hidden before the second run.
        w().hide();
        // OK pressed as soon as the first piece has been added to.
        bool filling = false;
        watch = connect(w().KestoMusicEF, &korrin::MusicStringField::textChanged, this, [&] {
            // OK is enabled once the conversion is known, even though the field is still being
            // filled. The flag keeps later changes from clicking again, and it is set from busy(),
            // so that it proves the click came before the filling was done.
            if (w().ConvPB->isEnabled() && w().isVisible() && !filling) {
                filling = w().busy();
                w().ConvPB->click();
            }
        });
        const QString result = w().GetMidiData(file, 1);
        disconnect(watch);
        QVERIFY(filling);
        QCOMPARE(result.section(QLatin1Char('@'), 0, 0), expected);
    }

    // Destroyed before the load is done: nothing arrives later, nothing is told.
    void destroyedWhileLoading_endsAtOnce() {
        w().show();
        w().LoadMidiData(fixtures_.Write(QStringLiteral("first.mid"), FirstExampleFile()));
        QVERIFY(w().busy());
        window_.reset();
        // Gives an outcome that might still be queued the chance to arrive at the destroyed
        // dialog.
        QCoreApplication::processEvents();
        QVERIFY(boxes_.texts.isEmpty());
    }

    // Cancel while the file loads ends the import with nothing, and the late load is dropped.
    void cancelWhileLoading_returnsNothing() {
        bool wasBusy = false;
        // A plain timer and not WhenModal, which waits until the dialog is no longer busy; this
        // click has to come while the file is loading.
        QTimer::singleShot(0, [&wasBusy] {
            auto* dialog = qobject_cast<ZanMidiWindow*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            wasBusy = dialog->busy();
            dialog->CancelPB->click();
        });
        // A file that cannot be read, since its failure would raise a message. If the late load
        // were not dropped, boxes_ would hold a text.
        const QString bad = fixtures_.Write(QStringLiteral("text.mid"), {'a', 'b', 'c'});
        QCOMPARE(w().GetMidiData(bad, 1), kNothing);
        QVERIFY(wasBusy);
        Settle();
        QCoreApplication::processEvents();
        QVERIFY(boxes_.texts.isEmpty());
        QCOMPARE(w().TrackPM->count(), 0);
        QVERIFY(!w().ConvPB->isEnabled());
    }

    // ---- "Read"

    void read_loadsTheChosenFile() {
        Load(QStringLiteral("zero.mid"), FormatZeroFile());
        const QString other = fixtures_.Write(QStringLiteral("FIRST.MIDI"), FirstExampleFile());
        WhenModal<QFileDialog>([other](QFileDialog* dialog) {
            // The filter must name the upper-case form too, as file names may be matched with
            // regard to case.
            QVERIFY(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.MIDI")));
            ChooseFile(dialog, other);
        });
        w().PushButton1->click();
        Settle();
        QCOMPARE(Music(), QStringLiteral("4O3C8D 4E1G4G"));
        // The file before had one track, so two rows show that the menu was filled anew.
        QCOMPARE(w().TrackPM->count(), 2);
    }

    void read_cancelledKeepsEverything() {
        Load(QStringLiteral("named.mid"), ThreeNamedTracksFile());
        // Moves off the default first. Cancelling the file dialog keeps the file but returns to
        // track 1, so the choice of track 2 does not survive.
        w().TrackPM->setCurrentIndex(2);
        QCOMPARE(Music(), QStringLiteral("1O1C"));
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        w().PushButton1->click();
        // The default track is selected again, and converted.
        QCOMPARE(w().TrackPM->count(), 3);
        QCOMPARE(w().TrackPM->currentIndex(), 1);
        QCOMPARE(Music(), QStringLiteral("1O4C"));
        QVERIFY(w().ConvPB->isEnabled());
    }

    void read_cancelledBeforeAnyFileKeepsOkDisabled() {
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        w().PushButton1->click();
        // There is no file to fall back on here, so the cancelled choice must not enable OK.
        QVERIFY(!w().ConvPB->isEnabled());
        QVERIFY(w().Session().file() == nullptr);
    }
};

QTEST_MAIN(ZanMidiWindowTest)
#include "ZanMidiWindowTest.moc"
