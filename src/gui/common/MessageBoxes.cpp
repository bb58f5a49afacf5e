/*
 * Shows warnings and questions as Qt message boxes and holds the one pointer through which callers
 * reach them. Current returns whatever gCurrent points to, which is gDesktopBoxes until Install
 * replaces it. Warn returns at once, while Ask runs its own event loop until the user has
 * answered.
 */
#include "common/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korrin {
namespace {

class DesktopMessageBoxes : public MessageBoxes {
public:
    void Warn(QWidget* parent, const QString& title, const QString& text) override {
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        // Nobody keeps a pointer to the box, so it has to delete itself once closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Window-modal and asynchronous: the editor keeps running behind the box.
        box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
    }
};

DesktopMessageBoxes gDesktopBoxes;
MessageBoxes* gCurrent = &gDesktopBoxes;

} // namespace

int MessageBoxes::Ask(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& buttons, int escape) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        added << box.addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole
                                                     : (last ? QMessageBox::RejectRole
                                                             : QMessageBox::DestructiveRole));
    }
    if (added.isEmpty()) {
        // Without captions there is nothing to choose, and constFirst below needs a list that is
        // not empty.
        return -1;
    }
    // An index out of range falls back to the last button: with three buttons, both -1 and 3 give
    // 2.
    const qsizetype escapeIndex = escape >= 0 && escape < added.size() ? escape : added.size() - 1;
    box.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
    box.setEscapeButton(added.at(escapeIndex));
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    // When the clicked button is none of those added here, the answer counts as the escape button.
    return static_cast<int>(chosen >= 0 ? chosen : escapeIndex);
}

void MessageBoxes::Beep() {
    QApplication::beep();
}

MessageBoxes& MessageBoxes::Current() {
    return *gCurrent;
}

void MessageBoxes::Install(MessageBoxes* boxes) {
    // The pointer is not owned, so the installed object must live until another Install replaces
    // it.
    gCurrent = boxes != nullptr ? boxes : &gDesktopBoxes;
}

} // namespace korrin
