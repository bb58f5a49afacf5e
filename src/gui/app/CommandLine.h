#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace korrin {

// What `korrinmusic` takes on its command line besides Qt's own options: --help and --version,
// answered on the terminal before any window opens, and one melody or MIDI file to open.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    // Reads `arguments` (the program's name first). Returns the exit status when the program
    // ends here: 0 after --help or --version (written to `out`), 2 after a wrong command line
    // (told on `err`). nullopt: start the program.
    static std::optional<int> Handle(const QStringList& arguments, QTextStream& out,
                                     QTextStream& err);

    static QString HelpText();
    static QString VersionText();

    // The file named after the program's name in `arguments` (as QApplication leaves them),
    // empty when there is none.
    static QString FileArgument(const QStringList& arguments);
    // Why `file` cannot be opened (it does not exist, or is no file), for the user; empty
    // when it can be tried.
    static QString FileProblem(const QString& file);
};

} // namespace korrin
