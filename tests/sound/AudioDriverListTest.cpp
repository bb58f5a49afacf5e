// What the settings dialog offers: the audio drivers FluidSynth was built with, and every
// SoundFont the search can find.
#include "sound/AudioDriverList.h"

#include "sound/SoundFontLocator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace korrin {
namespace {

namespace fs = std::filesystem;

const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // Keeps the name as a pointer, so the string must outlive this object; the literals used below
    // do.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            // Tells a variable that was set to an empty string from one that was not set at all,
            // which the destructor must unset.
            had_ = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }
    // A copy would restore the old value a second time, possibly over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The position is signed, so that -1 can mean "not in the list" and positions can be compared
// directly.
std::ptrdiff_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : it - list.begin();
}

TEST(AudioDriverList, NamesTheDriversThisFluidSynthHas) {
    const std::vector<std::string> drivers = AudioDriverList::Available();
    // Every FluidSynth build has the file driver; Debian's has ALSA too.
    EXPECT_NE(IndexOf(drivers, "file"), -1);
    EXPECT_NE(IndexOf(drivers, "alsa"), -1);
    EXPECT_TRUE(AudioDriverList::Has("file"));
    EXPECT_FALSE(AudioDriverList::Has("nonesuch"));
    EXPECT_FALSE(AudioDriverList::Has(""));
}

TEST(SoundFontLocator, FindAllListsEveryFoundFileOnceInSearchOrder) {
    if (!fs::exists(kSoundFont)) {
        GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    }
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path home = fs::temp_directory_path() / ("korrin-home-" + std::to_string(::getpid()));
    const fs::path fonts = home / ".local/share/soundfonts";
    // Creates the parent folders as well. The folder's own name ends like a SoundFont's, to check
    // that only files are listed.
    fs::create_directories(fonts / "folder.sf2");
    // The upper-case SF3 name must be found and the text file must not. The content is a mere "x",
    // so a file is expected to be listed without being a valid SoundFont.
    for (const char* name : {"b.sf2", "a.SF3", "notes.txt"}) {
        std::ofstream(fonts / name) << "x";
    }
    // Stays in force for both blocks below, so each search looks in the prepared home instead of
    // the user's own.
    ScopedVariable homeVariable("HOME", home.string());
    {
        // The chosen file also lies in the home folder, so the search meets it twice; it must come
        // first and appear once.
        ScopedVariable chosen("KORRINMUSIC_SOUNDFONT", (fonts / "b.sf2").string());
        const std::vector<std::string> found = SoundFontLocator::FindAll();
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), (fonts / "b.sf2").string());
        EXPECT_NE(IndexOf(found, kSoundFont), -1);
        // The home folder's files last, in name order, each once; no folder, no other file.
        const std::ptrdiff_t a = IndexOf(found, (fonts / "a.SF3").string());
        // With b.sf2 already at the front, a.SF3 is the only home file left for the end. A missing
        // entry would give -1 and fail here, as the list is not empty.
        EXPECT_EQ(a, static_cast<std::ptrdiff_t>(found.size()) - 1);
        EXPECT_GT(a, IndexOf(found, kSoundFont));
        EXPECT_EQ(std::count(found.begin(), found.end(), (fonts / "b.sf2").string()), 1);
        EXPECT_EQ(IndexOf(found, (fonts / "notes.txt").string()), -1);
        EXPECT_EQ(IndexOf(found, (fonts / "folder.sf2").string()), -1);
    }
    {
        // A chosen path that does not exist must be left out, not passed on unchecked.
        ScopedVariable missing("KORRINMUSIC_SOUNDFONT", "/nonexistent/x.sf2");
        EXPECT_EQ(IndexOf(SoundFontLocator::FindAll(), "/nonexistent/x.sf2"), -1);
    }
    fs::remove_all(home);
}

} // namespace
} // namespace korrin
