/*
 * Tallies a track's sounding note-ons into one counter per channel; the queries then read the
 * finished array without going through the events again.
 */
#include "smf/ChannelNoteCounts.h"

#include "smf/MidiBytes.h"

#include <algorithm>

namespace korrin {
namespace {

constexpr std::uint8_t kStatusKindMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;

} // namespace

ChannelNoteCounts ChannelNoteCounts::Of(const ZanMidiTrackClass& track) {
    ChannelNoteCounts counts;
    // One pass for all channels: a track can hold millions of events.
    for (const ZanMidiEventClass& event : track.mEvent) {
        // The status byte holds the kind in its high half and the channel in its low half: 0x93 is
        // a note-on for channel 3. The mask also keeps the index below 16.
        if ((event.mEvent & kStatusKindMask) == MidiBytes::kNoteOn && event.mVerosity > 0 &&
            event.mNote <= MidiBytes::kHighestDataValue) {
            ++counts.notes_[event.mEvent & kChannelMask];
        }
    }
    return counts;
}

std::size_t ChannelNoteCounts::operator[](std::uint32_t channel) const {
    // The bound check lets callers pass an unchecked channel number.
    return channel < kChannels ? notes_[channel] : 0;
}

std::vector<ChannelNoteCounts::Channel> ChannelNoteCounts::WithNotes() const {
    std::vector<Channel> channels;
    for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
        if (notes_[channel] > 0) {
            channels.push_back({channel, notes_[channel]});
        }
    }
    return channels;
}

bool ChannelNoteCounts::Empty() const {
    return std::all_of(notes_.begin(), notes_.end(), [](std::size_t n) { return n == 0; });
}

} // namespace korrin
