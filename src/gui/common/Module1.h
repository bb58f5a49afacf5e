#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace korrin {

// The text put at line ends when text is normalised or joined. Nothing assigns it, so it stays
// empty for the whole run and joined lines run together.
inline QString gEOM;

// Code windows that the Apply command writes into. Created with one empty entry; this
// application never registers a code window, so entry 0 stays empty.
inline std::vector<QPointer<QWidget>> gCodeWinRef;

inline void InitModule1() {
    gEOM.clear();
    gCodeWinRef.assign(1, QPointer<QWidget>());
}

} // namespace korrin
