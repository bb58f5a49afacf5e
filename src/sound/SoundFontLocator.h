#pragma once

#include <string>
#include <vector>

namespace korrin {

// Finds the General MIDI SoundFont to play with: the first that exists of
// $KORRINMUSIC_SOUNDFONT, FluidSynth's synth.default-soundfont,
// /usr/share/sounds/sf2/default-GM.sf2, then any .sf2/.sf3 in /usr/share/sounds/sf2,
// /usr/share/soundfonts and
// ~/.local/share/soundfonts (in name order).
class SoundFontLocator {
public:
    struct Result {
        std::string path;                  // empty when none was found
        std::vector<std::string> searched; // every place looked at, for the message
    };

    // `explicitPath`, when not empty, is the only candidate (a user's --soundfont).
    static Result Find(const std::string& explicitPath = {});
    // Every SoundFont file the search would look at and that exists, in the order Find tries
    // them, each path once: what a user may choose from.
    static std::vector<std::string> FindAll();
    // The message for a user when nothing was found.
    static std::string NotFoundMessage(const Result& result);
};

} // namespace korrin
