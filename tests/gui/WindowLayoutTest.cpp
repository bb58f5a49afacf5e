// The editor and the import dialog against their layout tables: every control comes from one
// row and every row makes one control, in the table's order; each control shows its row's place
// and face; only the overlaps the design draws happen; captions share the window's translation
// context.
#include "editor/MusicWindow.h"
#include "editor/MusicWindowLayout.h"
#include "importdialog/ZanMidiWindow.h"
#include "importdialog/ZanMidiWindowLayout.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <memory>
#include <set>
#include <utility>

using korrin::ControlLayout;
using korrin::ControlTable;
using korrin::MusicWindow;
using korrin::MusicWindowLayout;
using korrin::UiFonts;
using korrin::ZanMidiWindow;
using korrin::ZanMidiWindowLayout;

namespace {

using Pair = std::pair<QString, QString>;

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // The widget the controls are children of.
    std::function<QWidget*(QWidget&)> area;
    std::function<const ControlTable&()> table;
    // Controls drawn over one another on purpose, each pair in table order.
    std::set<Pair> overlaps;
    // Controls that take their own height once they open.
    std::set<QString> ownHeight;
    // A button whose caption the window also sets itself, with the text it sets.
    QString button;
    std::function<QString()> buttonCaption;
};

const std::vector<WindowCase>& Windows() {
    static const std::vector<WindowCase> windows = {
        {"editor",
         [] { return std::make_unique<MusicWindow>(); },
         [](QWidget& window) { return static_cast<MusicWindow&>(window).content(); },
         &MusicWindowLayout::Table,
         {
             // The band above the keyboard runs under the wooden sides.
             {QStringLiteral("Rectangle2"), QStringLiteral("Canvas1")},
             {QStringLiteral("Rectangle2"), QStringLiteral("Canvas2")},
             // The instrument list covers the end of the BPM label and the foot of its own.
             {QStringLiteral("ListBox1"), QStringLiteral("StaticText4")},
             {QStringLiteral("ListBox1"), QStringLiteral("BpmST")},
             // The key label, the red dot, 音のみ, the computer keys' controls and the
             // diagnostics' count sit on the keyboard's key slip.
             {QStringLiteral("KeyCan"), QStringLiteral("StaticText3")},
             {QStringLiteral("KeyCan"), QStringLiteral("Oval1")},
             {QStringLiteral("KeyCan"), QStringLiteral("CheckBox1")},
             {QStringLiteral("KeyCan"), QStringLiteral("KeysCB")},
             {QStringLiteral("KeyCan"), QStringLiteral("KeysOctaveST")},
             {QStringLiteral("KeyCan"), QStringLiteral("ReadingST")},
         },
         {QStringLiteral("KeyCan")},
         QStringLiteral("PushButton1"),
         [] { return MusicWindow::tr("再生"); }},
        {"import dialog",
         [] { return std::make_unique<ZanMidiWindow>(); },
         [](QWidget& window) { return &window; },
         &ZanMidiWindowLayout::Table,
         {
             // The busy sign shows over the result field while it is empty or outdated.
             {QStringLiteral("KestoMusicEF"), QStringLiteral("BusyST")},
             {QStringLiteral("KestoMusicEF"), QStringLiteral("BusyBar")},
         },
         {},
         QStringLiteral("CancelPB"),
         [] { return ZanMidiWindow::tr("キャンセル"); }},
    };
    return windows;
}

QStringList RowNames(const ControlTable& table) {
    QStringList names;
    for (const ControlLayout& row : table.rows()) {
        names << row.name;
    }
    return names;
}

// The area's own widgets, in creation (and stacking) order.
QList<QWidget*> Controls(QWidget& area) {
    QList<QWidget*> controls;
    for (QObject* child : area.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget != nullptr && !widget->isWindow()) {
            controls << widget;
        }
    }
    return controls;
}

// Marks every translated text with its context.
class ContextTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QString::fromLatin1(context) + QLatin1Char('|') + QString::fromUtf8(source);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private:
    const WindowCase* case_ = nullptr;
    std::unique_ptr<QWidget> window_;
    QWidget* area_ = nullptr;

    void Open() {
        QFETCH(int, index);
        case_ = &Windows()[static_cast<std::size_t>(index)];
        window_ = case_->make();
        area_ = case_->area(*window_);
    }
    const ControlTable& table() const { return case_->table(); }

    static void EachWindow() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < Windows().size(); ++i) {
            QTest::newRow(Windows()[i].name) << static_cast<int>(i);
        }
    }

private slots:
    void cleanup() { window_.reset(); }

    // A control made without its row has no name; a row whose name the window misspells has
    // no control.
    void every_control_is_one_row_data() { EachWindow(); }
    void every_control_is_one_row() {
        Open();
        QStringList unnamed;
        QStringList withoutRow;
        QStringList seen;
        for (QWidget* control : Controls(*area_)) {
            const QString name = control->objectName();
            if (name.isEmpty()) {
                unnamed << QString::fromLatin1(control->metaObject()->className());
            } else if (table().Row(name) == nullptr) {
                withoutRow << name;
            }
            seen << name;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
        QVERIFY2(withoutRow.isEmpty(), qPrintable(withoutRow.join(u' ')));
        QStringList missing;
        QStringList twice;
        for (const QString& name : RowNames(table())) {
            const auto count = seen.count(name);
            if (count == 0) {
                missing << name;
            } else if (count > 1) {
                twice << name;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u' ')));
    }

    // Creation order is stacking and tab order: the window creates its controls in the
    // table's order.
    void controls_are_created_in_table_order_data() { EachWindow(); }
    void controls_are_created_in_table_order() {
        Open();
        QStringList created;
        for (QWidget* control : Controls(*area_)) {
            created << control->objectName();
        }
        QCOMPARE(created, RowNames(table()));
    }

    // Nothing moves or refaces a control after its row was applied.
    void controls_show_their_rows_place_and_face_data() { EachWindow(); }
    void controls_show_their_rows_place_and_face() {
        Open();
        for (const ControlLayout& row : table().rows()) {
            auto* control = area_->findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
            QVERIFY2(control != nullptr, qPrintable(row.name));
            QRect expected = row.geometry;
            if (case_->ownHeight.contains(row.name)) {
                expected.setHeight(control->height());
            }
            QVERIFY2(control->geometry() == expected, qPrintable(row.name));
            if (const std::optional<QFont> face = UiFonts::Of(row.font)) {
                QVERIFY2(control->font() == *face, qPrintable(row.name));
            } else {
                QVERIFY2(!control->testAttribute(Qt::WA_SetFont), qPrintable(row.name));
            }
        }
    }

    // A moved control that slides over another, or off the one it belongs on, shows here.
    void only_designed_overlaps_data() { EachWindow(); }
    void only_designed_overlaps() {
        Open();
        std::set<Pair> overlaps;
        const auto& rows = table().rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                auto* first = area_->findChild<QWidget*>(rows[i].name);
                auto* second = area_->findChild<QWidget*>(rows[j].name);
                QVERIFY2(first != nullptr, qPrintable(rows[i].name));
                QVERIFY2(second != nullptr, qPrintable(rows[j].name));
                if (first->geometry().intersects(second->geometry())) {
                    overlaps.emplace(rows[i].name, rows[j].name);
                }
            }
        }
        QStringList unexpected;
        for (const Pair& pair : overlaps) {
            if (!case_->overlaps.contains(pair)) {
                unexpected << pair.first + u'/' + pair.second;
            }
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u' ')));
        QStringList apart;
        for (const Pair& pair : case_->overlaps) {
            if (!overlaps.contains(pair)) {
                apart << pair.first + u'/' + pair.second;
            }
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u' ')));
    }

    // A caption from the table and the same caption set later by the window translate alike.
    void captions_translate_in_the_windows_context_data() { EachWindow(); }
    void captions_translate_in_the_windows_context() {
        ContextTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        Open();
        auto* button = area_->findChild<QPushButton*>(case_->button);
        QVERIFY(button != nullptr);
        const QString text = button->text();
        const QString set = case_->buttonCaption();
        window_.reset();
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(set.contains(u'|'));
        QCOMPARE(text, set);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
