#pragma once

#include "common/ControlLayout.h"

#include <QString>
#include <vector>

namespace korrin {

// A window's controls as rows of ControlLayout, in creation order: the order in which the
// window creates them, which is also their stacking and tab order.
class ControlTable {
public:
    // `context` is the translation context of the captions: the window's class name.
    ControlTable(const char* context, std::vector<ControlLayout> rows);

    const std::vector<ControlLayout>& rows() const { return rows_; }
    // The row named `name`, or nullptr.
    const ControlLayout* Row(const QString& name) const;

    // Lays `widget` out as the row `name` says and returns it. A name without a row only names
    // the widget, with a warning.
    template <class Widget> Widget* Place(Widget* widget, const QString& name) const {
        Apply(*widget, name);
        return widget;
    }

private:
    void Apply(QWidget& widget, const QString& name) const;

    const char* context_;
    std::vector<ControlLayout> rows_;
};

} // namespace korrin
