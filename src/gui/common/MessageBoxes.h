#pragma once

#include <QString>

class QWidget;

namespace korrin {

// Where the program's message boxes go. The desktop shows them; tests install a recorder and
// read the texts instead of waiting on a modal box.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Tells the user about a problem without blocking the caller.
    virtual void Warn(QWidget* parent, const QString& title, const QString& text) = 0;
    // The system beep that goes with some messages; tests count it instead.
    virtual void Beep();

    static MessageBoxes& Current();
    // Replaces the current message boxes; nullptr restores the desktop's.
    static void Install(MessageBoxes* boxes);
};

} // namespace korrin
