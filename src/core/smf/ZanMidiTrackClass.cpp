#include "smf/ZanMidiTrackClass.h"

#include "smf/SmfByteStream.h"

#include <algorithm>
#include <limits>

namespace korrin {
namespace {

// Note events with running status take three bytes, so a chunk rarely holds more events than
// a third of its bytes.
constexpr std::size_t kTypicalEventBytes = 3;

void Increment(std::int32_t& count) {
    if (count < std::numeric_limits<std::int32_t>::max()) {
        ++count;
    }
}

} // namespace

ZanMidiTrackClass::ZanMidiTrackClass(SmfByteStream& stream) {
    stream.ReadBytes(4); // chunk type, deliberately not checked
    mDataSize = stream.ReadUInt32();
    ReserveFor(mDataSize, stream.Remaining());
    ZanMidiEventClass previous; // the blank predecessor
    do {
        const ZanMidiEventClass& event = mEvent.emplace_back(stream, previous);
        Count(event);
        if (event.Kind() == 2 && event.endoftrack()) {
            break;
        }
        previous = event;
    } while (!stream.AtEnd());
    // The reservation was only a guess from a length field nothing else trusts: give back
    // what a lying chunk length made us take. Unused capacity is never touched, so a modest
    // surplus costs address space only and is not worth a copy.
    if (mEvent.capacity() > 2 * mEvent.size() + 64) {
        mEvent.shrink_to_fit();
    }
}

void ZanMidiTrackClass::ReserveFor(std::size_t declaredBytes, std::size_t remainingBytes) {
    mEvent.reserve(std::min(declaredBytes, remainingBytes) / kTypicalEventBytes + 1);
}

void ZanMidiTrackClass::Count(const ZanMidiEventClass& event) {
    switch (event.Kind()) {
    case 0:
        Increment(mHasMidi);
        break;
    case 1:
        Increment(mHasSys);
        break;
    default:
        Increment(mHasMeta);
        break;
    }
}

} // namespace korrin
