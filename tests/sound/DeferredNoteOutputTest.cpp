// The output that is silent until the sound is ready, then forwards every call.
#include "sound/DeferredNoteOutput.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>
#include <vector>

namespace korrin {
namespace {

using test::RecordingOutput;
using Event = RecordingOutput::Event;
using Kind = RecordingOutput::Kind;

// Silent until attached; then the instrument chosen meanwhile is handed on.
TEST(DeferredNoteOutput, ForwardsOnceAttached) {
    DeferredNoteOutput deferred;
    RecordingOutput engine;
    deferred.noteOn(60, 100);
    deferred.programChange(40);
    EXPECT_EQ(deferred.stepScheduler(), nullptr);
    deferred.attach(&engine);
    deferred.noteOn(62, 100);
    deferred.noteOff(62);
    EXPECT_EQ(engine.events(),
              (std::vector<Event>{
                  {Kind::Program, 40, 0}, {Kind::NoteOn, 62, 100}, {Kind::NoteOff, 62, 0}}));
    deferred.attach(nullptr);
    deferred.noteOn(64, 100);
    EXPECT_EQ(engine.events().size(), 3u);
}

} // namespace
} // namespace korrin
