#pragma once

namespace CLI {
class App;
}

namespace korrin::cli {

// parse, tempo and bpm: the music-string engine and the tempo conversions.
void RegisterMusicCommands(CLI::App& app);

} // namespace korrin::cli
