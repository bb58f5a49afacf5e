// One layout row applied to real widgets of each kind the windows use: where the caption, tool
// tip, colours and alignment end up, and what a row leaves alone.
#include "common/ControlLayout.h"

#include "common/ControlTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using korrin::ControlLayout;
using korrin::ControlTable;
using korrin::UiFonts;

namespace {

constexpr const char* kContext = "ControlLayoutTest";

// The caption a widget shows, for the kinds that show one.
QString Caption(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        return field->text();
    }
    return {};
}

using Maker = std::function<QWidget*(QWidget*)>;

} // namespace

Q_DECLARE_METATYPE(Maker)

class ControlLayoutTest : public QObject {
    Q_OBJECT

private:
    // The parent's face is one no row names, so an inherited font is told from a set one.
    static std::unique_ptr<QWidget> Parent() {
        auto parent = std::make_unique<QWidget>();
        QFont font = parent->font();
        font.setPixelSize(31);
        parent->setFont(font);
        return parent;
    }

private slots:
    void a_row_reaches_every_kind_of_control_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<bool>("showsCaption");
        QTest::newRow("label") << Maker([](QWidget* p) { return new QLabel(p); }) << true;
        QTest::newRow("push button")
            << Maker([](QWidget* p) { return new QPushButton(p); }) << true;
        QTest::newRow("check box") << Maker([](QWidget* p) { return new QCheckBox(p); }) << true;
        QTest::newRow("line edit") << Maker([](QWidget* p) { return new QLineEdit(p); }) << true;
        QTest::newRow("menu") << Maker([](QWidget* p) { return new QComboBox(p); }) << false;
    }
    void a_row_reaches_every_kind_of_control() {
        QFETCH(Maker, make);
        QFETCH(bool, showsCaption);
        const auto parent = Parent();
        QWidget* widget = make(parent.get());
        const ControlLayout row =
            ControlLayout::At(QStringLiteral("Some"), QRect(-3, 7, 40, 21),
                              UiFonts::Choose(UiFonts::Face::System, 9, true, true))
                .Captioned("音符:")
                .WithToolTip("ヒント")
                .Coloured(QPalette::Base, QColor(1, 2, 3));
        row.ApplyTo(*widget, kContext);
        QCOMPARE(widget->objectName(), QStringLiteral("Some"));
        QCOMPARE(widget->geometry(), QRect(-3, 7, 40, 21));
        QCOMPARE(widget->font().pixelSize(), 9);
        QVERIFY(widget->font().bold() && widget->font().underline());
        QCOMPARE(Caption(*widget), showsCaption ? QStringLiteral("音符:") : QString());
        QCOMPARE(widget->toolTip(), QStringLiteral("ヒント"));
        QCOMPARE(widget->palette().color(QPalette::Base), QColor(1, 2, 3));
    }

    // An empty caption or tool tip, an inherited face, no colours and no alignment leave what
    // the widget had.
    void an_empty_row_leaves_the_control_as_it_was() {
        const auto parent = Parent();
        auto* label = new QLabel(QStringLiteral("own"), parent.get());
        label->setToolTip(QStringLiteral("own tip"));
        label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        const QPalette palette = label->palette();
        ControlLayout::At(QStringLiteral("Plain"), QRect(1, 2, 3, 4)).ApplyTo(*label, kContext);
        QCOMPARE(label->text(), QStringLiteral("own"));
        QCOMPARE(label->toolTip(), QStringLiteral("own tip"));
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignBottom);
        QVERIFY(!label->testAttribute(Qt::WA_SetFont));
        QCOMPARE(label->font(), parent->font());
        QCOMPARE(label->palette(), palette);
    }

    void alignment_and_colours_go_where_asked() {
        const auto parent = Parent();
        auto* label = new QLabel(parent.get());
        ControlLayout::At(QStringLiteral("Aligned"), QRect(0, 0, 50, 20))
            .Aligned(Qt::AlignRight | Qt::AlignVCenter)
            .Coloured(QPalette::WindowText, QColor(255, 0, 0))
            .ApplyTo(*label, kContext);
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Only the roles named change.
        QCOMPARE(label->palette().color(QPalette::Text), parent->palette().color(QPalette::Text));
    }

    void placing_finds_the_row_by_name() {
        const ControlTable table(kContext,
                                 {ControlLayout::At(QStringLiteral("A"), QRect(1, 1, 5, 5)),
                                  ControlLayout::At(QStringLiteral("B"), QRect(9, 9, 5, 5))});
        const auto parent = Parent();
        QWidget* b = table.Place(new QWidget(parent.get()), QStringLiteral("B"));
        QCOMPARE(b->geometry(), QRect(9, 9, 5, 5));
        // A name without a row: the widget is named and stays where it was, with a warning.
        QTest::ignoreMessage(QtWarningMsg, "ControlLayoutTest: no layout for the control C");
        auto* c = new QWidget(parent.get());
        c->setGeometry(2, 3, 4, 5);
        table.Place(c, QStringLiteral("C"));
        QCOMPARE(c->objectName(), QStringLiteral("C"));
        QCOMPARE(c->geometry(), QRect(2, 3, 4, 5));
    }
};

QTEST_MAIN(ControlLayoutTest)
#include "ControlLayoutTest.moc"
