#pragma once

namespace CLI {
class App;
}

namespace korrin::cli {

// export: a music string as a Standard MIDI File that sounds like the editor's playback.
void RegisterExportCommands(CLI::App& app);

} // namespace korrin::cli
