#pragma once

#include "common/ControlTable.h"

#include <QSize>
#include <array>

namespace korrin {

// Where the import dialog's controls sit and how they look: one row per control, in the order
// the dialog creates them.
class ZanMidiWindowLayout {
public:
    static const ControlTable& Table();

    // The dialog can be resized freely within these.
    static constexpr QSize kMinimumSize{64, 64};
    static constexpr QSize kMaximumSize{32000, 32000};

    // The track list's column widths, "100,120,100,100,*,80" in the design: the starred column
    // takes what the others leave, which in the list's width is nothing.
    static constexpr std::array<int, 6> kListColumnWidths = {100, 120, 100, 100, 0, 80};
};

} // namespace korrin
