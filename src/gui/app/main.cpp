#include "app/App.h"
#include "importdialog/ZanMidiWindow.h"

#include <QTimer>

int main(int argc, char** argv) {
    korrin::App app(argc, argv);
    korrin::ZanMidiWindow::InstallAsEditorImport();
    QTimer::singleShot(0, &app, &korrin::App::Event_Open);
    return app.exec();
}
