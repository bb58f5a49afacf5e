/*
 * Turns a row of data into settings on a widget. At starts a row, and the other builder methods
 * each return a changed copy, so calls chain and the row they start from stays as it was. ApplyTo
 * then writes the row to a widget, skipping the optional parts left empty.
 */
#include "common/ControlLayout.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace korrin {
namespace {

// Any other kind of widget is left as it is.
void SetCaption(QWidget& widget, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(caption);
    } else if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        field->setText(caption);
    }
}

} // namespace

ControlLayout ControlLayout::At(QString name, QRect geometry, UiFonts::Choice font) {
    ControlLayout row;
    row.name = std::move(name);
    row.geometry = geometry;
    row.font = font;
    return row;
}

ControlLayout ControlLayout::Captioned(std::string text) const {
    ControlLayout row = *this;
    row.caption = std::move(text);
    return row;
}

ControlLayout ControlLayout::WithToolTip(std::string text) const {
    ControlLayout row = *this;
    row.toolTip = std::move(text);
    return row;
}

ControlLayout ControlLayout::Coloured(QPalette::ColorRole role, const QColor& colour) const {
    ControlLayout row = *this;
    // Colours add up, while the other builder methods replace their value; for a role given twice
    // the later entry wins in ApplyTo.
    row.colours.emplace_back(role, colour);
    return row;
}

ControlLayout ControlLayout::Aligned(Qt::Alignment where) const {
    ControlLayout row = *this;
    row.alignment = where;
    return row;
}

void ControlLayout::ApplyTo(QWidget& widget, const char* context) const {
    widget.setObjectName(name);
    widget.setGeometry(geometry);
    if (const std::optional<QFont> face = UiFonts::Of(font)) {
        widget.setFont(*face);
    }
    if (!caption.empty()) {
        // translate() returns the source text when no installed translator has it.
        SetCaption(widget, QCoreApplication::translate(context, caption.c_str()));
    }
    if (!toolTip.empty()) {
        widget.setToolTip(QCoreApplication::translate(context, toolTip.c_str()));
    }
    if (!colours.empty()) {
        // Starting from the widget's own palette keeps the roles the row does not name.
        QPalette palette = widget.palette();
        for (const auto& [role, colour] : colours) {
            palette.setColor(role, colour);
        }
        widget.setPalette(palette);
    }
    if (auto* label = qobject_cast<QLabel*>(&widget); label != nullptr && alignment != 0) {
        label->setAlignment(alignment);
    }
}

} // namespace korrin
