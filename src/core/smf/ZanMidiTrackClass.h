#pragma once

#include "smf/ZanMidiEventClass.h"

#include <cstdint>
#include <vector>

namespace korrin {

class SmfByteStream;

// One track chunk: its events in file order, the end-of-track event included, and how many of
// them are channel, system and meta events. The chunk's type and length are read but never
// used: a track ends at its end-of-track event or at the end of the file.
class ZanMidiTrackClass {
public:
    ZanMidiTrackClass() = default;
    explicit ZanMidiTrackClass(SmfByteStream& stream);

    std::uint32_t mDataSize = 0;
    std::vector<ZanMidiEventClass> mEvent;
    std::int32_t mHasMeta = 0;
    std::int32_t mHasSys = 0;
    std::int32_t mHasMidi = 0;

private:
    void Count(const ZanMidiEventClass& event);
};

} // namespace korrin
