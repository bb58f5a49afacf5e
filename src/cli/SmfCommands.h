#pragma once

namespace CLI {
class App;
}

namespace korrin::cli {

// info and import: reading Standard MIDI Files and converting a track to a music string.
void RegisterSmfCommands(CLI::App& app);

} // namespace korrin::cli
