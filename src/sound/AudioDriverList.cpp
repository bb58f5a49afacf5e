/*
 * Lets FluidSynth enumerate the values of one setting on a throwaway settings object; each call
 * asks afresh, so nothing is cached or shared.
 */
#include "sound/AudioDriverList.h"

#include "sound/FluidHandles.h"
#include "sound/FluidLog.h"

#include <algorithm>

namespace korrin {
namespace {

extern "C" void CollectOption(void* data, const char*, const char* option) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(option);
}

} // namespace

std::vector<std::string> AudioDriverList::Available() {
    // Comes before the settings are made, so that messages FluidSynth logs meanwhile are caught.
    FluidLog::Install();
    std::vector<std::string> drivers;
    FluidSettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (settings) {
        fluid_settings_foreach_option(settings.get(), "audio.driver", &drivers, CollectOption);
    }
    return drivers;
}

bool AudioDriverList::Has(const std::string& driver) {
    const std::vector<std::string> drivers = Available();
    return std::find(drivers.begin(), drivers.end(), driver) != drivers.end();
}

} // namespace korrin
