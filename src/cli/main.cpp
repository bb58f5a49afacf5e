// korrinmusic-cli: the KorrinMusic engine for scripts, batch conversion and rendering.

#include "CliSupport.h"
#include "ExportCommands.h"
#include "MusicCommands.h"
#include "SmfCommands.h"
#include "SoundCommands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

namespace {

int RunCommandLine(int argc, char** argv) {
    using namespace korrin::cli;
    CLI::App app{"KorrinMusic command line: parse, convert and play music strings",
                 "korrinmusic-cli"};
    app.set_version_flag("--version", std::string("korrinmusic-cli ") + KORRIN_VERSION);
    // Running without a command is a parse error and ends with the usage status.
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 the work could not be done, 2 wrong command line, 130 "
               "interrupted (Ctrl-C), 143 terminated (SIGTERM).\nSoundFont and audio driver: "
               "--soundfont/--driver, or "
               "KORRINMUSIC_SOUNDFONT and KORRINMUSIC_AUDIO_DRIVER.\n"
               "COMMAND --help describes a command; the manual page is korrinmusic-cli(1).");
    // Set before the commands are registered, because subcommands take over this setting when they
    // are created.
    app.fallthrough(false);
    RegisterMusicCommands(app);
    RegisterSmfCommands(app);
    RegisterSoundCommands(app);
    RegisterExportCommands(app);
    try {
        // Also runs the chosen command's callback, so a CommandError thrown while it works
        // surfaces here.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests arrive as exceptions derived from ParseError. They must be
        // caught ahead of it, or asking for help would print an error and return kExitUsage.
        // exit() prints the text and gives status 0.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "korrinmusic-cli: %s (see --help)\n", e.what());
        // CLI11's own error codes are replaced by the single documented usage status.
        return kExitUsage;
    } catch (const CommandError& e) {
        std::fprintf(stderr, "korrinmusic-cli: %s\n", e.what());
        return e.exitCode();
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Catches what RunCommandLine lets through, including exceptions from setting up the
        // commands, so they end in a message and kExitFailure instead of std::terminate.
        return RunCommandLine(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korrinmusic-cli: %s\n", e.what());
        return korrin::cli::kExitFailure;
    }
}
