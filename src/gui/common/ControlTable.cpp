/*
 * Looks up a control's layout row by name and applies it with the table's caption context; a name
 * without a row still becomes the widget's object name.
 */
#include "common/ControlTable.h"

#include <QWidget>
#include <algorithm>

namespace korrin {

ControlTable::ControlTable(const char* context, std::vector<ControlLayout> rows)
    : context_(context), rows_(std::move(rows)) {}

const ControlLayout* ControlTable::Row(const QString& name) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&name](const ControlLayout& row) { return row.name == name; });
    // The pointer leads into rows_, so it is good only while this table lives.
    return found != rows_.end() ? &*found : nullptr;
}

void ControlTable::Apply(QWidget& widget, const QString& name) const {
    if (const ControlLayout* row = Row(name)) {
        row->ApplyTo(widget, context_);
        return;
    }
    qWarning("%s: no layout for the control %s", context_, qPrintable(name));
    widget.setObjectName(name);
}

} // namespace korrin
