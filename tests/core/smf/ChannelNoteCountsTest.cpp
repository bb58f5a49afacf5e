/*
 * Builds small MIDI files in memory, parses them and checks how many sounding notes each channel
 * of a track holds. The table test compares the counts with hand-written expectations and then
 * with the number of notes ChannelNotes::Collect returns for the same track. A second test covers
 * channel numbers beyond the sixteen MIDI channels.
 */
#include "smf/ChannelNoteCounts.h"

#include "SmfBuilder.h"
#include "smf/ChannelNotes.h"
#include "smf/ZanMidiClass.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

using test::Bytes;
using test::SmfBuilder;
using test::TrackEvents;
using Channel = ChannelNoteCounts::Channel;

// Wraps the events in a format 0 file with 480 ticks per quarter, so the parsed track is
// mTrack[0].
ZanMidiClass OneTrack(const TrackEvents& events) {
    return ZanMidiClass(SmfBuilder().header(0, 480).track(events.end()).bytes());
}

TEST(ChannelNoteCountsTest, CountsEachChannelsSoundingNoteOns) {
    // withNotes lists just the channels with notes, in ascending order. In "two channels", status
    // 0x98 comes with velocities 100, 1 and 127, giving {8, 3}; 0x88 is a note-off and adds
    // nothing.
    const struct {
        const char* name;
        TrackEvents events;
        std::vector<Channel> withNotes;
    } cases[] = {
        {"no events", TrackEvents(), {}},
        {"only meta and program",
         TrackEvents().meta(0, 0x51, {0x07, 0xA1, 0x20}).at(0, {0xC8, 5}),
         {}},
        {"two channels",
         TrackEvents()
             .at(0, {0x98, 60, 100})
             .at(10, {0x88, 60, 0})
             .at(10, {0x9F, 38, 90})
             .at(20, {0x98, 62, 1})
             .at(30, {0x98, 64, 127}),
         {{8, 3}, {15, 1}}},
        {"running status",
         TrackEvents().at(0, {0x93, 60, 100}).at(5, {62, 100}).at(5, {64, 90}),
         {{3, 3}}},
        // Velocity 0 ends a note; note offs, pressure and controllers are no notes.
        {"silent note-ons and other messages",
         TrackEvents()
             .at(0, {0x90, 60, 100})
             .at(10, {0x90, 60, 0})
             .at(10, {0x81, 60, 64})
             .at(10, {0xA2, 60, 64})
             .at(10, {0xB3, 7, 100})
             .at(10, {0xE4, 0, 64}),
         {{0, 1}}},
        {"channel 0 and 15",
         TrackEvents().at(0, {0x90, 0, 1}).at(0, {0x9F, 127, 127}).at(0, {0x9F, 0, 1}),
         {{0, 1}, {15, 2}}},
    };
    for (const auto& c : cases) {
        const ZanMidiClass midi = OneTrack(c.events);
        // Stops the test before mTrack[0] is read if parsing gave no track.
        ASSERT_EQ(midi.mTrack.size(), 1U) << c.name;
        const ChannelNoteCounts counts = ChannelNoteCounts::Of(midi.mTrack[0]);
        EXPECT_EQ(counts.WithNotes(), c.withNotes) << c.name;
        EXPECT_EQ(counts.Empty(), c.withNotes.empty()) << c.name;
        // The same notes the conversion collects, channel by channel.
        for (std::uint32_t channel = 0; channel < ChannelNoteCounts::kChannels; ++channel) {
            // Collect takes this by reference; its value is not checked here.
            std::string program;
            EXPECT_EQ(counts[channel],
                      ChannelNotes::Collect(midi.mTrack[0], channel, program).size())
                << c.name << " channel " << channel;
        }
    }
}

TEST(ChannelNoteCountsTest, ChannelsPast15HoldNothing) {
    const ZanMidiClass midi = OneTrack(TrackEvents().at(0, {0x9F, 60, 100}));
    const ChannelNoteCounts counts = ChannelNoteCounts::Of(midi.mTrack[0]);
    EXPECT_EQ(counts[15], 1U);
    EXPECT_EQ(counts[16], 0U);
    // Keeping just the low four bits would turn this index into 15, whose count is 1, so the
    // expected 0 also rules out wrapping.
    EXPECT_EQ(counts[0xFFFFFFFF], 0U);
}

} // namespace
} // namespace korrin
