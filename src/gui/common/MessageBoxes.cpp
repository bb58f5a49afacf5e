#include "common/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace korrin {
namespace {

class DesktopMessageBoxes : public MessageBoxes {
public:
    void Warn(QWidget* parent, const QString& title, const QString& text) override {
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Window-modal and asynchronous: the editor keeps running behind the box.
        box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
    }
};

DesktopMessageBoxes gDesktopBoxes;
MessageBoxes* gCurrent = &gDesktopBoxes;

} // namespace

void MessageBoxes::Beep() {
    QApplication::beep();
}

MessageBoxes& MessageBoxes::Current() {
    return *gCurrent;
}

void MessageBoxes::Install(MessageBoxes* boxes) {
    gCurrent = boxes != nullptr ? boxes : &gDesktopBoxes;
}

} // namespace korrin
