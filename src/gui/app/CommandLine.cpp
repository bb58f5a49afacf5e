/*
 * Checks the command line and holds the texts printed for it. Handle() parses all the words, with
 * Qt's own options declared so that they pass, and gives either an exit status or nullopt to go
 * on. FileArgument() does no parsing: it takes the word after the program's name, so it needs the
 * list after QApplication has removed Qt's options. FileProblem() checks a path on disk. Nothing
 * is kept between calls.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#ifndef KORRIN_VERSION
// Has to be a string literal, since VersionText() joins it to its neighbours at compile time.
#define KORRIN_VERSION "0.0.0"
#endif

namespace korrin {
namespace {

// QApplication takes these itself (-platform offscreen, -style fusion ...); they must not read
// as wrong options here.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "style",
                                       "stylesheet",
                                       "display",
                                       "geometry",
                                       "session",
                                       "qmljsdebugger",
                                       "title",
                                       "name"};
// These take no value: in `-sync a.kmus` the second word stays the file.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

QString CommandLine::HelpText() {
    return QStringLiteral(
        "Usage: korrinmusic [OPTION] [FILE]\n"
        "Write a melody as text and hear it.\n"
        "\n"
        "  FILE           a melody file (.kmus, .txt, .mml) to open, or a MIDI file (.mid)\n"
        "                 to import\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "\n"
        "Environment:\n"
        "  KORRINMUSIC_LANG=en        English interface (default: Japanese)\n"
        "  KORRINMUSIC_SOUNDFONT      SoundFont file (.sf2/.sf3) to play with\n"
        "  KORRINMUSIC_AUDIO_DRIVER   FluidSynth audio driver (pulseaudio, alsa, jack, sdl2)\n"
        "\n"
        "The command-line tool is korrinmusic-cli; see man korrinmusic-cli.\n");
}

QString CommandLine::VersionText() {
    return QStringLiteral("korrinmusic " KORRIN_VERSION "\n");
}

std::optional<int> CommandLine::Handle(const QStringList& arguments, QTextStream& out,
                                       QTextStream& err) {
    QCommandLineParser parser;
    // Reads `-platform` as one name instead of the short options p, l, a and so on. `-h` still
    // works, as a name of one letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtValueOptions) {
        // The value name makes the parser take the next word too: `-platform offscreen a.kmus`
        // leaves one positional argument, not two.
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    for (const char* name : kQtFlagOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }
    // parse() reports a failure, where process() would print and exit by itself. Coming first, it
    // makes an unknown option beside --help return 2, not 0.
    if (!parser.parse(arguments)) {
        err << "korrinmusic: " << parser.errorText() << "\n"
            << "Try 'korrinmusic --help'.\n";
        return 2;
    }
    if (parser.isSet(help)) {
        out << HelpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << VersionText();
        return 0;
    }
    if (parser.positionalArguments().size() > 1) {
        err << "korrinmusic: one file at a time, not " << parser.positionalArguments().size()
            << "\nTry 'korrinmusic --help'.\n";
        return 2;
    }
    return std::nullopt;
}

QString CommandLine::FileArgument(const QStringList& arguments) {
    return arguments.size() >= 2 ? arguments.at(1) : QString();
}

QString CommandLine::FileProblem(const QString& file) {
    const QFileInfo info(file);
    // A link whose target is missing counts as not found, and so does an empty name. Read
    // permission is not checked.
    if (!info.exists()) {
        return tr("「%1」が見つかりません。").arg(file);
    }
    if (!info.isFile()) {
        return tr("「%1」はファイルではないため、開けません。").arg(file);
    }
    return {};
}

} // namespace korrin
