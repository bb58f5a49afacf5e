/*
 * Candidate SoundFont paths are tried in a fixed order, and each one tried is recorded in a
 * Result. An empty path in that Result means failure, and NotFoundMessage then turns the recorded
 * places into text for the user. Find stops at the first hit, while FindAll walks the same sources
 * to the end. Nothing is kept between calls, so each search sees the environment and disk as they
 * are then.
 */
#include "sound/SoundFontLocator.h"

#include "sound/FluidHandles.h"
#include "sound/FluidLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korrin {
namespace {

namespace fs = std::filesystem;

// The error_code overload makes a missing path or an inaccessible directory count as false instead
// of throwing.
bool IsReadableFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

std::string FluidDefaultSoundFont() {
    FluidLog::Install();
    FluidSettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (!settings) {
        return {};
    }
    // FluidSynth allocates this string, so it is copied and then released with fluid_free.
    char* value = nullptr;
    if (fluid_settings_dupstr(settings.get(), "synth.default-soundfont", &value) != FLUID_OK ||
        value == nullptr) {
        return {};
    }
    std::string path(value);
    fluid_free(value);
    return path;
}

std::vector<std::string> SoundFontsIn(const fs::path& directory) {
    std::vector<std::string> found;
    std::error_code error;
    // A directory that cannot be opened sets error, so the loop never runs and the result is
    // empty.
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if ((extension == ".sf2" || extension == ".sf3") && IsReadableFile(it->path().string())) {
            found.push_back(it->path().string());
        }
    }
    // Directory iteration has no specified order; sorting makes the front() that Find picks
    // repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> SearchDirectories() {
    std::vector<std::string> directories = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.local/share/soundfonts");
    }
    return directories;
}

} // namespace

SoundFontLocator::Result SoundFontLocator::Find(const std::string& explicitPath) {
    Result result;
    auto tryPath = [&](const std::string& path) {
        if (path.empty()) {
            return false;
        }
        // Recorded before the check, so failed candidates also reach the message.
        result.searched.push_back(path);
        if (IsReadableFile(path)) {
            result.path = path;
            return true;
        }
        return false;
    };
    if (!explicitPath.empty()) {
        // The result can be ignored: on failure path stays empty, and no fallback replaces the
        // user's choice.
        tryPath(explicitPath);
        return result;
    }
    if (const char* fromEnvironment = std::getenv("KORRINMUSIC_SOUNDFONT");
        fromEnvironment != nullptr && tryPath(fromEnvironment)) {
        return result;
    }
    if (tryPath(FluidDefaultSoundFont()) || tryPath("/usr/share/sounds/sf2/default-GM.sf2")) {
        return result;
    }
    for (const std::string& directory : SearchDirectories()) {
        result.searched.push_back(directory + "/*.sf2, *.sf3");
        const std::vector<std::string> found = SoundFontsIn(directory);
        if (!found.empty()) {
            result.path = found.front();
            return result;
        }
    }
    return result;
}

std::vector<std::string> SoundFontLocator::FindAll() {
    std::vector<std::string> found;
    const auto add = [&found](const std::string& path) {
        // The duplicate check matters because default-GM.sf2 is added by name and then met again
        // when its directory is scanned. Paths are compared as text.
        if (IsReadableFile(path) && std::find(found.begin(), found.end(), path) == found.end()) {
            found.push_back(path);
        }
    };
    if (const char* fromEnvironment = std::getenv("KORRINMUSIC_SOUNDFONT")) {
        add(fromEnvironment);
    }
    add(FluidDefaultSoundFont());
    add("/usr/share/sounds/sf2/default-GM.sf2");
    for (const std::string& directory : SearchDirectories()) {
        for (const std::string& path : SoundFontsIn(directory)) {
            add(path);
        }
    }
    return found;
}

std::string SoundFontLocator::NotFoundMessage(const Result& result) {
    std::string message = "No General MIDI SoundFont found (looked at ";
    for (std::size_t i = 0; i < result.searched.size(); ++i) {
        // Only the first entry goes without a separator: a and b give "a, b".
        message += (i == 0 ? "" : ", ") + result.searched[i];
    }
    message += "). Install one with 'sudo apt install fluid-soundfont-gm', or set "
               "KORRINMUSIC_SOUNDFONT to a .sf2 or .sf3 file.";
    return message;
}

} // namespace korrin
