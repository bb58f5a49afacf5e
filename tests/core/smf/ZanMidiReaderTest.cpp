// Reading Standard MIDI Files into ZanMidiClass / ZanMidiTrackClass / ZanMidiEventClass.
#include "SmfBuilder.h"
#include "smf/SmfByteStream.h"
#include "smf/ZanMidiClass.h"

#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

using test::Bytes;
using test::SmfBuilder;

// The constructor does the whole parse and gives no separate error result, so the tests judge
// malformed input by the fields it leaves behind.
ZanMidiClass Read(const Bytes& bytes) {
    return ZanMidiClass(bytes);
}

// One track of events after a format-0 header with division 480.
ZanMidiClass ReadTrack(const Bytes& events) {
    // No end-of-track event is added to the bytes given; a test that wants one puts it in events
    // itself.
    return Read(SmfBuilder().header(0, 480).track(events).bytes());
}

struct VarLenCase {
    Bytes bytes;
    std::uint32_t value;
    // Stream position afterwards. A byte that is missing past the end supplies a zero but does not
    // advance it, so {0x81} consumes 1 and empty input 0.
    std::size_t consumed;
};

class ReadVarLenTest : public ::testing::TestWithParam<VarLenCase> {};

TEST_P(ReadVarLenTest, DecodesBigEndianSevenBitGroups) {
    const VarLenCase& c = GetParam();
    SmfByteStream stream(c.bytes);
    EXPECT_EQ(ZanMidiEventClass::ReadVarLen(stream), c.value);
    EXPECT_EQ(stream.Position(), c.consumed);
}

// Each byte shifts the value left by seven bits and adds its own low seven: 0xFF 0x7F is 127 * 128
// + 127 = 16383. With six bytes the leading 1 is shifted by 35 and falls out of the 32 bits, which
// leaves the final 1.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadVarLenTest,
    ::testing::Values(VarLenCase{{0x00}, 0, 1}, VarLenCase{{0x7F}, 127, 1},
                      VarLenCase{{0x81, 0x00}, 128, 2}, VarLenCase{{0xFF, 0x7F}, 16383, 2},
                      VarLenCase{{0x81, 0x80, 0x80, 0x00}, 2097152, 4},
                      VarLenCase{{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
                      // Six bytes: only the low 32 bits of the value survive.
                      VarLenCase{{0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 1, 6},
                      VarLenCase{{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF, 5},
                      // Past the end the missing byte reads as 0 and ends the quantity.
                      VarLenCase{{0x81}, 128, 1}, VarLenCase{{}, 0, 0}));

TEST(ReadVarLenTest, MegabyteOfContinuationBytesEndsAtTheEndOfTheData) {
    const Bytes bytes(1 << 20, 0xFF);
    SmfByteStream stream(bytes);
    // Every 0xFF shifts in seven one bits until all 32 are set; the zero read past the end then
    // shifts in seven zero bits, which gives the 0x80 at the bottom.
    EXPECT_EQ(ZanMidiEventClass::ReadVarLen(stream), 0xFFFFFF80u);
    EXPECT_TRUE(stream.AtEnd());
}

TEST(SmfHeaderTest, ReadsTheThreeHeaderWords) {
    // The builder takes the division before the track count, while the file stores the count
    // first. Three different values make swapped words show.
    const ZanMidiClass file = Read(SmfBuilder()
                                       .header(1, 96, 2)
                                       .track({0x00, 0xFF, 0x2F, 0x00})
                                       .track({0x00, 0xFF, 0x2F, 0x00})
                                       .bytes());
    EXPECT_EQ(file.mFormat, 1);
    EXPECT_EQ(file.mNumTracks, 2);
    EXPECT_EQ(file.mDeltatime, 96);
    EXPECT_EQ(file.mTrack.size(), 2u);
}

TEST(SmfHeaderTest, WordsAreUnsignedSixteenBit) {
    // All three words have their top bit set, so reading them as signed 16-bit values would give
    // negative numbers.
    const ZanMidiClass file = Read(SmfBuilder().header(0xFFFF, 0xE728, 0x8000).bytes());
    EXPECT_EQ(file.mFormat, 65535);
    EXPECT_EQ(file.mNumTracks, 32768);
    EXPECT_EQ(file.mDeltatime, 0xE728); // SMPTE form taken as ticks
}

TEST(SmfHeaderTest, TypeIsComparedWithoutLetterCase) {
    Bytes bytes = SmfBuilder().header(0, 480).track({0x00, 0xFF, 0x2F, 0x00}).bytes();
    for (const char* type : {"mthd", "MTHD", "mThD"}) {
        // Overwrites only the four type bytes in place; the length and the track after it stay
        // valid, so letter case is the one thing that varies.
        std::copy(type, type + 4, bytes.begin());
        const ZanMidiClass file = Read(bytes);
        EXPECT_EQ(file.mTrack.size(), 1u) << type;
        EXPECT_EQ(file.mDeltatime, 480) << type;
    }
}

TEST(SmfHeaderTest, AnythingButAValidHeaderYieldsNoTracks) {
    const Bytes valid = SmfBuilder().header(1, 480).track({0x00, 0xFF, 0x2F, 0x00}).bytes();
    Bytes wrongType = valid;
    wrongType[0] = 'X';
    Bytes lengthEighteen = valid;
    // Bytes 4 to 7 hold the header length as a big-endian number, so changing byte 7 turns the 6
    // into 18.
    lengthEighteen[7] = 18; // valid chunks follow, but longer headers are not skipped
    Bytes lengthZero = valid;
    lengthZero[7] = 0;
    const Bytes cases[] = {{},         {'M', 'T', 'h'},
                           wrongType,  lengthEighteen,
                           lengthZero, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6}};
    for (const Bytes& bytes : cases) {
        const ZanMidiClass file = Read(bytes);
        EXPECT_TRUE(file.mTrack.empty()) << bytes.size();
        // The header words must stay zero even in the cases where the bytes for them are present,
        // so a rejected header leaves nothing half filled.
        EXPECT_EQ(file.mFormat, 0);
        EXPECT_EQ(file.mNumTracks, 0);
        EXPECT_EQ(file.mDeltatime, 0);
    }
}

TEST(SmfHeaderTest, BareHeaderStillYieldsOneTrackOfOneZeroEvent) {
    // One track is read even with no bytes left for it. Its delta time and status both come from
    // missing bytes and read as zero, and status 0 counts as a channel event, hence mHasMidi of 1.
    const ZanMidiClass file = Read(SmfBuilder().header(0, 480).bytes());
    ASSERT_EQ(file.mTrack.size(), 1u);
    const ZanMidiTrackClass& track = file.mTrack[0];
    ASSERT_EQ(track.mEvent.size(), 1u);
    EXPECT_EQ(track.mEvent[0].mDeltatime, 0u);
    EXPECT_EQ(track.mEvent[0].mEvent, 0);
    EXPECT_EQ(track.mEvent[0].Kind(), MidiEventKind::Channel);
    EXPECT_EQ(track.mHasMidi, 1);
    EXPECT_EQ(track.mDataSize, 0u);
}

TEST(SmfHeaderTest, TrackCountWordDoesNotDecideHowManyTracksAreRead) {
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    // Five declared with two present gives two, and one declared with three present gives three:
    // reading goes on by the bytes that remain.
    EXPECT_EQ(Read(SmfBuilder().header(1, 480, 5).track(end).track(end).bytes()).mTrack.size(), 2u);
    EXPECT_EQ(
        Read(SmfBuilder().header(1, 480, 1).track(end).track(end).track(end).bytes()).mTrack.size(),
        3u);
}

TEST(SmfEventTest, RunningStatusNoteOnPair) {
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480. The 0x3C after it is below 0x80, so the status
    // 0x90 is kept and 0x3C itself becomes the note number.
    const ZanMidiClass file = ReadTrack({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mDeltatime, 0u);
    EXPECT_EQ(events[0].mEvent, 0x90);
    EXPECT_EQ(events[0].mNote, 60);
    EXPECT_EQ(events[0].mVerosity, 100);
    EXPECT_EQ(events[0].mPosition, 0u);
    EXPECT_EQ(events[1].mDeltatime, 480u);
    EXPECT_EQ(events[1].mEvent, 0x90);
    EXPECT_EQ(events[1].mNote, 60);
    EXPECT_EQ(events[1].mVerosity, 0);
    EXPECT_EQ(events[1].mPosition, 480u);
    EXPECT_EQ(file.mTrack[0].mHasMidi, 2);
}

TEST(SmfEventTest, ProgramChangeHasOneDataByte) {
    // If a second data byte were taken for 0xC0, it would swallow the next delta 0 and 0x90 would
    // be read as a delta time. The velocity field stays 0.
    const ZanMidiClass file = ReadTrack({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mEvent, 0xC0);
    EXPECT_EQ(events[0].mNote, 5);
    EXPECT_EQ(events[0].mVerosity, 0);
    EXPECT_EQ(events[1].mEvent, 0x90);
    EXPECT_EQ(events[1].mNote, 60);
    EXPECT_EQ(events[1].mVerosity, 100);
}

struct ChannelShapeCase {
    std::uint8_t status;
    std::size_t eventBytes; // status and data bytes
};

class ChannelShapeTest : public ::testing::TestWithParam<ChannelShapeCase> {};

TEST_P(ChannelShapeTest, DataByteCountFollowsTheStatus) {
    const auto [status, eventBytes] = GetParam();
    // The event, then a delta 0 and a note on that must be read intact.
    Bytes events = {0x00, status, 0x11, 0x22};
    // Cuts 0x22 off for a two-byte event, so the delta of the following note on comes right after
    // 0x11.
    events.resize(1 + eventBytes);
    // The second event carries its own status, so a wrong byte count for the first one shows up as
    // a wrong status or note here instead of being hidden by running status.
    events.insert(events.end(), {0x00, 0x91, 0x40, 0x50});
    const ZanMidiClass file = ReadTrack(events);
    const auto& read = file.mTrack[0].mEvent;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].mNote, 0x11);
    EXPECT_EQ(read[0].mVerosity, eventBytes == 3 ? 0x22 : 0);
    EXPECT_EQ(read[1].mEvent, 0x91);
    EXPECT_EQ(read[1].mNote, 0x40);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ChannelShapeTest,
                         ::testing::Values(ChannelShapeCase{0x80, 3}, ChannelShapeCase{0x9F, 3},
                                           ChannelShapeCase{0xA3, 3}, ChannelShapeCase{0xBF, 3},
                                           ChannelShapeCase{0xC0, 2}, ChannelShapeCase{0xCF, 2},
                                           ChannelShapeCase{0xD5, 2}, ChannelShapeCase{0xE0, 3},
                                           ChannelShapeCase{0xEF, 3}));

TEST(SmfEventTest, KindsAndCounts) {
    const ZanMidiClass file = ReadTrack({0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7, // sysex
                                         0x00, 0xF7, 0x01, 0x00,             // escape
                                         0x00, 0xFF, 0x03, 0x01, 'A',        // meta
                                         0x00, 0xB0, 0x07, 0x64,             // controller
                                         0x00, 0xFF, 0x2F, 0x00});
    const ZanMidiTrackClass& track = file.mTrack[0];
    ASSERT_EQ(track.mEvent.size(), 5u);
    EXPECT_EQ(track.mEvent[0].Kind(), MidiEventKind::System);
    // The closing 0xF7 is part of the declared length and stays in the data; it is not stripped as
    // a terminator.
    EXPECT_EQ(track.mEvent[0].mDataSize, 3u);
    EXPECT_EQ(track.mEvent[0].mData(), std::string("\x43\x10\xF7"));
    EXPECT_EQ(track.mEvent[1].Kind(), MidiEventKind::System);
    EXPECT_EQ(track.mEvent[2].Kind(), MidiEventKind::Meta);
    EXPECT_EQ(track.mEvent[2].mMeta(), 0x03);
    EXPECT_EQ(track.mEvent[2].mData(), "A");
    EXPECT_EQ(track.mEvent[3].Kind(), MidiEventKind::Channel);
    EXPECT_EQ(track.mEvent[4].Kind(), MidiEventKind::Meta);
    EXPECT_TRUE(track.mEvent[4].endoftrack());
    // 0xF0 and 0xF7 both count as system events. The three counters add up to the five events, so
    // each event is counted once.
    EXPECT_EQ(track.mHasSys, 2);
    EXPECT_EQ(track.mHasMeta, 2);
    EXPECT_EQ(track.mHasMidi, 1);
}

TEST(SmfEventTest, PositionsAccumulateOverEveryKindOfEvent) {
    // The last delta 0x81 0x70 is 128 + 112 = 240, so the final position is 480 + 240 = 720. The
    // meta event before it has delta 0 and stays at 480.
    const ZanMidiClass file = ReadTrack({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00,
                                         0xFF, 0x01, 0x00, 0x81, 0x70, 0x90, 0x3E, 0x64});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 4u);
    const std::uint32_t expected[] = {0, 480, 480, 720};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].mPosition, expected[i]) << i;
        EXPECT_EQ(events[i].mId, i);
    }
}

TEST(SmfEventTest, IdsStartAgainInEachTrack) {
    const Bytes events = {0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    const ZanMidiClass file =
        Read(SmfBuilder().header(1, 480, 2).track(events).track(events).bytes());
    ASSERT_EQ(file.mTrack.size(), 2u);
    for (const ZanMidiTrackClass& track : file.mTrack) {
        // The id is the event's index within its own track, not a number running through the file.
        for (std::size_t i = 0; i < track.mEvent.size(); ++i) {
            EXPECT_EQ(track.mEvent[i].mId, i);
        }
    }
}

TEST(SmfEventTest, BlankPredecessorIsAllZeroButItsId) {
    const ZanMidiEventClass blank;
    // One more than 0xFFFFFFFF wraps to 0 in 32 bits, which is the id of a track's first event.
    EXPECT_EQ(blank.mId, 0xFFFFFFFFu);
    EXPECT_EQ(blank.mEvent, 0);
    EXPECT_EQ(blank.mPosition, 0u);
    EXPECT_EQ(blank.mDataSize, 0u);
    EXPECT_TRUE(blank.mData().empty());
    EXPECT_EQ(blank.Kind(), MidiEventKind::Channel);
    EXPECT_FALSE(blank.endoftrack());
}

struct EndOfTrackCase {
    Bytes eot;
    bool ends;
};

class EndOfTrackTest : public ::testing::TestWithParam<EndOfTrackCase> {};

TEST_P(EndOfTrackTest, EndsOnlyWithEmptyOrZeroLeadingData) {
    Bytes events = {0x00};
    events.insert(events.end(), GetParam().eot.begin(), GetParam().eot.end());
    // A note on after the candidate tells the outcomes apart: it is the second event of this track
    // if the candidate does not end it. Otherwise its bytes are left for a further track, which is
    // why only the first track is checked.
    events.insert(events.end(), {0x00, 0x90, 0x3C, 0x64});
    const ZanMidiClass file = ReadTrack(events);
    ASSERT_FALSE(file.mTrack.empty());
    const auto& track = file.mTrack[0];
    EXPECT_EQ(track.mEvent.size(), GetParam().ends ? 1u : 2u);
    EXPECT_EQ(track.mEvent[0].endoftrack(), GetParam().ends);
}

// Data that is empty or begins with 0 ends the track, so a length of 1 with data 0x00 still does,
// while data 0x05 does not. Type 0x2E shows that empty data alone is not enough.
INSTANTIATE_TEST_SUITE_P(Variants, EndOfTrackTest,
                         ::testing::Values(EndOfTrackCase{{0xFF, 0x2F, 0x00}, true},
                                           EndOfTrackCase{{0xFF, 0x2F, 0x01, 0x00}, true},
                                           EndOfTrackCase{{0xFF, 0x2F, 0x01, 0x05}, false},
                                           EndOfTrackCase{{0xFF, 0x2E, 0x00}, false}));

TEST(SmfTrackTest, BytesAfterEndOfTrackAreReadAsAFurtherTrack) {
    // Inside one chunk: end-of-track, then 8 bytes taken as a chunk header, then a note on.
    const Bytes events = {0x00, 0xFF, 0x2F, 0x00, 'J',  'U',  'N',  'K',
                          0x00, 0x00, 0x00, 0x09, 0x00, 0x90, 0x3C, 0x64};
    const ZanMidiClass file = ReadTrack(events);
    ASSERT_EQ(file.mTrack.size(), 2u);
    // The length is kept as declared: 9, although only the four bytes of the note on follow.
    EXPECT_EQ(file.mTrack[1].mDataSize, 9u);
    ASSERT_EQ(file.mTrack[1].mEvent.size(), 1u);
    EXPECT_EQ(file.mTrack[1].mEvent[0].mEvent, 0x90);
}

TEST(SmfTrackTest, ChunkTypeAndLengthAreNotUsed) {
    // A chunk that claims 2 bytes and calls itself "XXXX" is still read to its end-of-track.
    const Bytes bytes =
        SmfBuilder()
            .header(0, 480)
            .raw({'X', 'X', 'X', 'X', 0, 0, 0, 2, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})
            .bytes();
    const ZanMidiClass file = Read(bytes);
    ASSERT_EQ(file.mTrack.size(), 1u);
    // Still the declared 2, though eight bytes of events were read. It must not be used as the
    // number of bytes a track takes up.
    EXPECT_EQ(file.mTrack[0].mDataSize, 2u);
    EXPECT_EQ(file.mTrack[0].mEvent.size(), 2u);
}

TEST(SmfTrackTest, EventArrayIsSizedExactlyWhateverTheChunkLengthSays) {
    const Bytes events = {0x00, 0xC0, 0x05, 0x00, 0x06, 0x00, 0x90, 0x3C, 0x64,
                          0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x64};
    // The first four events take 3 + 2 + 4 + 4 = 13 bytes, so the declared lengths are too small,
    // exact and far too large. The four bytes after the end-of-track start a second track each
    // time.
    for (const std::uint32_t declared : {0u, 2u, 13u, 0xFFFFFFFFu}) {
        Bytes chunk = {'M', 'T', 'r', 'k'};
        test::AppendBig(chunk, declared, 4);
        chunk.insert(chunk.end(), events.begin(), events.end());
        const ZanMidiClass file = Read(SmfBuilder().header(0, 480).raw(chunk).bytes());
        ASSERT_EQ(file.mTrack.size(), 2u) << declared;
        for (const ZanMidiTrackClass& track : file.mTrack) {
            // Rules out both reserving by the declared length, which 0xFFFFFFFF would make
            // enormous, and spare room left over from growing the vector.
            EXPECT_EQ(track.mEvent.capacity(), track.mEvent.size()) << declared;
        }
        EXPECT_EQ(file.mTrack[0].mEvent.size(), 4u);
    }
}

TEST(SmfTrackTest, DataByteAsFirstEventGetsStatusZeroAndReadsNothingMore) {
    // With no earlier status to repeat, 0x3C is consumed in the status position and dropped, so
    // the note stays 0. No data bytes are read for status 0, and the next 0x00 is already the
    // delta of the note on.
    const ZanMidiClass file = ReadTrack({0x00, 0x3C, 0x00, 0x90, 0x3C, 0x64});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mEvent, 0);
    EXPECT_EQ(events[0].mNote, 0);
    EXPECT_EQ(events[0].Kind(), MidiEventKind::Channel);
    EXPECT_EQ(events[1].mEvent, 0x90);
    EXPECT_EQ(file.mTrack[0].mHasMidi, 2);
}

TEST(SmfTrackTest, RunningStatusAppliesAfterMetaAndSystemEvents) {
    // The data byte only stands for a status; a meta or system event then reads its own
    // fields from the bytes that follow.
    const ZanMidiClass afterMeta = ReadTrack({0x00, 0xFF, 0x01, 0x00, 0x00, 0x05, 0x03, 0x01, 'x'});
    const auto& m = afterMeta.mTrack[0].mEvent;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].mEvent, 0xFF);
    EXPECT_EQ(m[1].mMeta(), 0x03);
    EXPECT_EQ(m[1].mData(), "x");
    EXPECT_EQ(afterMeta.mTrack[0].mHasMeta, 2);
    // Here 0x02 stands for 0xF0 and is dropped, 0x01 is the length and 0x41 the data. Taking 0x02
    // as the length would give two bytes of data.
    const ZanMidiClass afterSysex = ReadTrack({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x02, 0x01, 0x41});
    const auto& s = afterSysex.mTrack[0].mEvent;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].mEvent, 0xF0);
    EXPECT_EQ(s[1].mDataSize, 1u);
    EXPECT_EQ(s[1].mData(), "A");
    EXPECT_EQ(afterSysex.mTrack[0].mHasSys, 2);
}

TEST(SmfTrackTest, DataBytesOfHighValueAreStoredAsRead) {
    // Once a status has fixed the number of data bytes, they are taken without a look at their
    // high bit. The 0xFF is therefore a velocity and does not begin a meta event, and 0x85 is a
    // program number.
    const ZanMidiClass file = ReadTrack({0x00, 0x90, 0x3C, 0xFF, 0x00, 0xC0, 0x85});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mVerosity, 0xFF);
    EXPECT_EQ(events[1].mEvent, 0xC0);
    EXPECT_EQ(events[1].mNote, 0x85);
}

TEST(SmfHostileTest, HugeDeclaredMetaLengthTakesOnlyWhatRemains) {
    const ZanMidiClass file = ReadTrack({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 1u);
    // mDataSize keeps the declared length while mData() holds the three bytes that exist, so the
    // two can differ. Code that walks the data has to go by the size of mData().
    EXPECT_EQ(events[0].mDataSize, 0x0FFFFFFFu);
    EXPECT_EQ(events[0].mData(), "abc");
}

TEST(SmfHostileTest, LengthOfTwoToTheThirtyFirstOrMoreReadsNoData) {
    // The first length is 8 shifted left by 28, exactly 0x80000000, and the second is 0xFFFFFFFF.
    // Unlike a smaller length that is too big, these take none of the remaining bytes, so the note
    // on is read as the next event.
    for (const Bytes& length :
         {Bytes{0x88, 0x80, 0x80, 0x80, 0x00}, Bytes{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}) {
        Bytes events = {0x00, 0xF0};
        events.insert(events.end(), length.begin(), length.end());
        events.insert(events.end(), {0x00, 0x90, 0x3C, 0x64});
        const ZanMidiClass file = ReadTrack(events);
        const auto& read = file.mTrack[0].mEvent;
        ASSERT_EQ(read.size(), 2u);
        EXPECT_GE(read[0].mDataSize, 0x80000000u);
        EXPECT_TRUE(read[0].mData().empty());
        EXPECT_EQ(read[1].mEvent, 0x90);
    }
}

TEST(SmfHostileTest, MegabyteOfFFBytesIsOneLongDeltaTime) {
    Bytes events(1 << 20, 0xFF);
    const ZanMidiClass file = ReadTrack(events);
    ASSERT_EQ(file.mTrack.size(), 1u);
    ASSERT_EQ(file.mTrack[0].mEvent.size(), 1u);
    // The delta time runs to the end of the data, so the status byte is missing and reads as 0.
    // Nothing remains to start another track.
    EXPECT_EQ(file.mTrack[0].mEvent[0].mEvent, 0);
}

TEST(SmfHostileTest, OneMebibyteTrackName) {
    const std::string name(1 << 20, 'n');
    const ZanMidiClass file =
        ReadTrack(test::TrackEvents().name(name).at(0, {0x90, 0x3C, 0x64}).end());
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].mData().size(), name.size());
    // The note is right only if the reader steps over exactly the name's length, which at 2^20
    // needs a three-byte quantity.
    EXPECT_EQ(events[1].mNote, 60);
}

// Every prefix of a small valid file reads without failing; the events it yields are a prefix
// of the full file's, except the last, which may hold zeros where bytes were missing.
TEST(SmfHostileTest, TruncatedAtEveryOffset) {
    const Bytes full =
        SmfBuilder()
            .header(1, 480, 2)
            .track(test::TrackEvents().name("T").meta(0, 0x51, {0x07, 0xA1, 0x20}).end())
            .track(test::TrackEvents()
                       .at(0, {0xC0, 0x05})
                       .at(0, {0x90, 0x3C, 0x64})
                       .at(480, {0x3C, 0x00})
                       .at(480, {0xF0, 0x02, 0x43, 0xF7})
                       .end())
            .bytes();
    const ZanMidiClass whole = Read(full);
    ASSERT_EQ(whole.mTrack.size(), 2u);
    for (std::size_t size = 0; size <= full.size(); ++size) {
        // The sizes run from no bytes up to the full file, so cuts fall inside headers, delta
        // times, lengths and event data alike.
        const ZanMidiClass cut = Read(Bytes(full.begin(), full.begin() + static_cast<long>(size)));
        // Once type and length are there, the missing header words read as zero.
        if (size < 8) {
            // Type and length take four bytes each; with fewer than eight the header is not
            // accepted and there is nothing more to compare.
            EXPECT_TRUE(cut.mTrack.empty()) << size;
            continue;
        }
        ASSERT_GE(cut.mTrack.size(), 1u) << size;
        // A cut must not produce a track that the whole file does not have.
        ASSERT_LE(cut.mTrack.size(), 2u) << size;
        for (std::size_t t = 0; t < cut.mTrack.size(); ++t) {
            const auto& got = cut.mTrack[t].mEvent;
            const auto& want = whole.mTrack[t].mEvent;
            ASSERT_FALSE(got.empty());
            ASSERT_LE(got.size(), want.size()) << size;
            // Leaves out the last event, whose fields may come from missing bytes. Writing e + 1 <
            // size instead of e < size - 1 also avoids unsigned wraparound for an empty vector.
            for (std::size_t e = 0; e + 1 < got.size(); ++e) {
                EXPECT_EQ(got[e].mEvent, want[e].mEvent) << size;
                EXPECT_EQ(got[e].mPosition, want[e].mPosition) << size;
            }
        }
    }
}

TEST(SmfHostileTest, TruncatedNoteOnHoldsZeros) {
    // The missing velocity reads as 0, which in MIDI makes the note on act as a note off.
    const ZanMidiClass file = ReadTrack({0x00, 0x90, 0x3C});
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mNote, 60);
    EXPECT_EQ(events[0].mVerosity, 0);
}

TEST(SmfTreeTest, CopiesShareTheFileBytesThatEventDataViews) {
    std::string_view name;
    ZanMidiClass copy;
    {
        const ZanMidiClass original = ReadTrack(test::TrackEvents().name("Piano").end());
        // The original is destroyed at the end of this block, so the copy must keep the file bytes
        // alive by itself.
        copy = original;
    }
    // mData() gives a view and not its own string, so name may be used only while a tree that
    // shares those bytes, here copy, still exists.
    name = copy.mTrack[0].mEvent[0].mData();
    EXPECT_EQ(name, "Piano");
}

} // namespace
} // namespace korrin
