#include "smf/ZanMidiTrackClass.h"

#include "smf/SmfByteStream.h"

#include <array>
#include <limits>
#include <memory>

namespace korrin {
namespace {

// Reads ahead on a copy of the stream with the very same event reader, storing nothing.
// Knowing the count first lets the track take exactly the memory its events need: chunk
// lengths can lie, and growing an array of millions of events would hold two copies at once.
std::size_t CountEvents(SmfByteStream stream) {
    // Two slots, each event built in place next to its predecessor: copying whole events
    // right after their field-by-field construction stalls the CPU on every event.
    std::array<ZanMidiEventClass, 2> slots{};
    std::size_t count = 0;
    for (;;) {
        const ZanMidiEventClass& previous = slots[(count + 1) % 2];
        const ZanMidiEventClass& event = *std::construct_at(&slots[count % 2], stream, previous);
        ++count;
        if ((event.Kind() == MidiEventKind::Meta && event.endoftrack()) || stream.AtEnd()) {
            return count;
        }
    }
}

void Increment(std::int32_t& count) {
    if (count < std::numeric_limits<std::int32_t>::max()) {
        ++count;
    }
}

} // namespace

ZanMidiTrackClass::ZanMidiTrackClass(SmfByteStream& stream) {
    stream.ReadBytes(4); // chunk type, deliberately not checked
    mDataSize = stream.ReadUInt32();
    mEvent.reserve(CountEvents(stream));
    const ZanMidiEventClass blank; // the predecessor of the first event
    do {
        if (mEvent.size() == mEvent.capacity()) {
            mEvent.reserve(2 * mEvent.size() + 1); // only if the count above were ever wrong
        }
        const ZanMidiEventClass& previous = mEvent.empty() ? blank : mEvent.back();
        const ZanMidiEventClass& event = mEvent.emplace_back(stream, previous);
        Count(event);
        if (event.Kind() == MidiEventKind::Meta && event.endoftrack()) {
            break;
        }
    } while (!stream.AtEnd());
}

void ZanMidiTrackClass::Count(const ZanMidiEventClass& event) {
    switch (event.Kind()) {
    case MidiEventKind::Channel:
        Increment(mHasMidi);
        break;
    case MidiEventKind::System:
        Increment(mHasSys);
        break;
    case MidiEventKind::Meta:
        Increment(mHasMeta);
        break;
    }
}

} // namespace korrin
