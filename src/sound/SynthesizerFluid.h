#pragma once

// FluidSynth's objects behind a Synthesizer. Only the sound library's own sources include this
// header, so FluidSynth's types stay out of the headers the GUI and the CLI see.
#include "sound/FluidHandles.h"
#include "sound/Synthesizer.h"

namespace korrin {

struct Synthesizer::Fluid {
    explicit Fluid(FluidSettingsPtr withSettings) : settings(std::move(withSettings)) {}

    FluidSettingsPtr settings;
    FluidSynthPtr synth{nullptr, delete_fluid_synth};
    FluidSequencerPtr sequencer{nullptr, delete_fluid_sequencer};
    fluid_seq_id_t synthClient = FLUID_FAILED;
    fluid_seq_id_t stepClient = FLUID_FAILED;

    // The sequencer's callback for the synthesizer's timer events.
    static void OnStepDue(unsigned int time, fluid_event_t* event, fluid_sequencer_t* sequencer,
                          void* data);
};

} // namespace korrin
