#pragma once

namespace CLI {
class App;
}

namespace korrin::cli {

// parse, check, save, tempo, bpm and transpose: the music-string engine, melody files and the
// tempo conversions.
void RegisterMusicCommands(CLI::App& app);

} // namespace korrin::cli
