/*
 * Drives a NotePlayer wired to a recording output and compares the recorded events with the calls
 * made; the last test has no output, so it checks the player's own state.
 */
#include "music/NotePlayer.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

using test::RecordingOutput;
using Kind = RecordingOutput::Kind;

TEST(NotePlayer, VelocityStartsAndZeroEnds) {
    RecordingOutput out;
    NotePlayer player(&out);
    player.PlayNote(60, 100);
    player.PlayNote(60, 0);
    EXPECT_EQ(out.events(), (std::vector<RecordingOutput::Event>{{Kind::NoteOn, 60, 100},
                                                                 {Kind::NoteOff, 60, 0}}));
}

TEST(NotePlayer, ValuesOutsideMidiNeverReachTheOutput) {
    RecordingOutput out;
    NotePlayer player(&out);
    player.PlayNote(-12, 100);
    player.PlayNote(128, 100);
    player.PlayNote(60, 128);
    player.PlayNote(60, -1);
    // Velocity 0 is in range, so the pitch alone must get this note-off dropped.
    player.PlayNote(std::numeric_limits<std::int32_t>::max(), 0);
    EXPECT_TRUE(out.events().empty());
    player.PlayNote(0, 0); // a rest: harmless
    // The one event shows that the lower bounds, pitch 0 and velocity 0, still pass.
    EXPECT_EQ(out.events().size(), 1u);
}

TEST(NotePlayer, InstrumentIsOneBasedAndRangeChecked) {
    RecordingOutput out;
    NotePlayer player(&out);
    player.SetInstrument(1);
    player.SetInstrument(128);
    player.SetInstrument(0);
    player.SetInstrument(129);
    // The rejected 0 and 129 leave 128 in place and send nothing; accepted numbers go out less
    // one, 128 as 127.
    EXPECT_EQ(player.Instrument(), 128);
    EXPECT_EQ(out.events(), (std::vector<RecordingOutput::Event>{{Kind::Program, 0, 0},
                                                                 {Kind::Program, 127, 0}}));
}

TEST(NotePlayer, SilentWithoutOutput) {
    NotePlayer player;
    player.PlayNote(60, 100);
    player.SetInstrument(41);
    EXPECT_EQ(player.Instrument(), 41);
}

} // namespace
} // namespace korrin
