/*
 * Answers command-line requests first, then creates the application, connects ZanMidiWindow to the
 * editor and the settings dialog, and runs the event loop.
 */
#include "app/App.h"
#include "app/CommandLine.h"
#include "app/SettingsDialog.h"
#include "importdialog/ZanMidiWindow.h"

#include <QTextStream>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    // --help and --version answer before any window, so they work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A status of 0 ends the program too: the test asks whether a value is present.
    if (const std::optional<int> status = korrin::CommandLine::Handle(arguments, out, err)) {
        return *status;
    }
    korrin::App app(argc, argv);
    korrin::ZanMidiWindow::InstallAsEditorImport();
    korrin::SettingsDialog::OtherPlayersStop() = [] {
        if (korrin::ZanMidiWindow* import = korrin::ZanMidiWindow::Existing()) {
            import->StopForNewSound();
        }
    };
    // Fires once exec runs the event loop, so Event_Open does not start before it.
    QTimer::singleShot(0, &app, &korrin::App::Event_Open);
    return app.exec();
}
