#pragma once

#include "common/UiFonts.h"

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace korrin {

// How one control of a window looks and where it sits, as data. A window keeps these rows in
// one table and applies each to the widget it creates for it, so every number, face and
// caption lives in that table only.
struct ControlLayout {
    // The name handlers and tests find the control by; it becomes the object name.
    QString name;
    // Inside the window's content area; a negative top hides a control above it.
    QRect geometry;
    UiFonts::Choice font;
    // Source texts in the window's translation context; empty ones are not set.
    std::string caption;
    std::string toolTip;
    // Palette entries set on the control, e.g. the text colour of a label on a dark backdrop.
    std::vector<std::pair<QPalette::ColorRole, QColor>> colours;
    // For labels: where the caption sits; empty leaves the label's own.
    Qt::Alignment alignment;

    // A row with only a name, a place and a face; the methods below add the rest, so a table
    // reads as one expression per control.
    static ControlLayout At(QString name, QRect geometry, UiFonts::Choice font = {});
    ControlLayout Captioned(std::string text) const;
    ControlLayout WithToolTip(std::string text) const;
    ControlLayout Coloured(QPalette::ColorRole role, const QColor& colour) const;
    ControlLayout Aligned(Qt::Alignment where) const;

    // Sets the name, geometry, font, caption, tool tip, colours and alignment on `widget`.
    // Captions go to labels, buttons and single-line fields; `context` translates them.
    void ApplyTo(QWidget& widget, const char* context) const;
};

} // namespace korrin
