#pragma once

#include "common/ControlTable.h"

#include <QColor>

namespace korrin {

// Where the editor's controls sit and how they look: one row per control, in the order the
// window creates them, the octave and length buttons included.
class MusicWindowLayout {
public:
    static const ControlTable& Table();

    // The look of a drawn shape.
    struct Shape {
        QColor fill;
        QColor border;
        int borderWidth = 0;
    };
    // The light band above the keyboard.
    static Shape Band();
    // The red dot on the keyboard's C of octave 3.
    static Shape KeyMarker();
};

} // namespace korrin
