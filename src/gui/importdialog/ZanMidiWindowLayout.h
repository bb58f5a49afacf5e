#pragma once

#include "common/ControlTable.h"

#include <array>

namespace korrin {

// Where the import dialog's controls sit and how they look: one row per control, in the order
// the dialog creates them.
class ZanMidiWindowLayout {
public:
    static const ControlTable& Table();

    // The track list's column widths, "100,120,100,100,*,80" in the design: the starred column
    // takes what the others leave, which in the list's width is nothing.
    static constexpr std::array<int, 6> kListColumnWidths = {100, 120, 100, 100, 0, 80};
};

} // namespace korrin
