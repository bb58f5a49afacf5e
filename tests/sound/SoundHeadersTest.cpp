// The sound library's headers keep FluidSynth to themselves: the GUI and the CLI include them
// without FluidSynth's types, and build while FluidSynth is linked only into the library.
#include "sound/AudioDriverList.h"
#include "sound/DeferredNoteOutput.h"
#include "sound/FluidLog.h"
#include "sound/OfflineRenderer.h"
#include "sound/SoundEngine.h"
#include "sound/SoundError.h"
#include "sound/SoundFontLocator.h"
#include "sound/SoundOptions.h"
#include "sound/SoundStatus.h"
#include "sound/Synthesizer.h"
#include "sound/TracingOutput.h"

#include <gtest/gtest.h>

#ifdef FLUIDSYNTH_VERSION_MAJOR
#error "a header of the sound library includes fluidsynth.h"
#endif

TEST(SoundHeaders, CompileWithoutFluidSynth) {
    SUCCEED();
}
