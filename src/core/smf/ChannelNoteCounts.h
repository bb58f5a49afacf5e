#pragma once

#include "smf/ZanMidiTrackClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korrin {

// How many notes each channel (0-15) of a track holds, counted as ChannelNotes collects them:
// note-ons with a velocity above 0 and a pitch of 0-127. Tells where a track's notes are when
// the chosen channel has none.
class ChannelNoteCounts {
public:
    static constexpr std::size_t kChannels = 16;

    struct Channel {
        std::uint32_t channel = 0;
        std::size_t notes = 0;

        bool operator==(const Channel&) const = default;
    };

    static ChannelNoteCounts Of(const ZanMidiTrackClass& track);

    // The notes of `channel`; 0 for a channel above 15.
    std::size_t operator[](std::uint32_t channel) const;
    // The channels that hold notes, lowest first.
    std::vector<Channel> WithNotes() const;
    bool Empty() const;

    bool operator==(const ChannelNoteCounts&) const = default;

private:
    std::array<std::size_t, kChannels> notes_{};
};

} // namespace korrin
