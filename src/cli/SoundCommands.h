#pragma once

namespace CLI {
class App;
}

namespace korrin::cli {

// play: a music string in real time on the note player; render: the same playback to a WAV.
void RegisterSoundCommands(CLI::App& app);

} // namespace korrin::cli
