#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace korrin {

// Where the program's message boxes go. The desktop shows them; tests install a recorder and
// read the texts instead of waiting on a modal box.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Tells the user about a problem without blocking the caller.
    virtual void Warn(QWidget* parent, const QString& title, const QString& text) = 0;
    // Asks a question the caller needs answered before it goes on: one button per caption,
    // the first the default; Escape and closing the box choose button `escape` (-1: the last).
    // Returns the index of the button chosen. Tests answer it without a box.
    virtual int Ask(QWidget* parent, const QString& title, const QString& text,
                    const QStringList& buttons, int escape = -1);
    // The system beep that goes with some messages; tests count it instead.
    virtual void Beep();

    static MessageBoxes& Current();
    // Replaces the current message boxes; nullptr restores the desktop's.
    static void Install(MessageBoxes* boxes);
};

} // namespace korrin
