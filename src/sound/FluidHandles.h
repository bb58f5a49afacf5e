#pragma once

#include <fluidsynth.h>
#include <memory>

namespace korrin {

// Owning handles for FluidSynth's C objects.
using FluidSettingsPtr = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
using FluidSynthPtr = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;
using FluidSequencerPtr = std::unique_ptr<fluid_sequencer_t, decltype(&delete_fluid_sequencer)>;
using FluidEventPtr = std::unique_ptr<fluid_event_t, decltype(&delete_fluid_event)>;
using FluidAudioDriverPtr =
    std::unique_ptr<fluid_audio_driver_t, decltype(&delete_fluid_audio_driver)>;

} // namespace korrin
