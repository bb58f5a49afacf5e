// Melody export, read back with our own reader.
#include "smf/SmfWriter.h"

#include "music/MusicBox.h"
#include "smf/ZanMidiClass.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korrin {
namespace {

struct Heard {
    std::uint32_t positionMs;
    int status;
    int data1;
    int data2;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << '{' << h.positionMs << ", 0x" << std::hex << h.status << std::dec << ", "
              << h.data1 << ", " << h.data2 << '}';
}

ZanMidiClass ReadBack(const std::string& bytes) {
    return ZanMidiClass(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<Heard> ChannelEvents(const ZanMidiClass& file) {
    std::vector<Heard> events;
    for (const ZanMidiEventClass& e : file.mTrack.at(0).mEvent) {
        if (e.Kind() == MidiEventKind::Channel) {
            events.push_back({e.mPosition, e.mEvent, e.mNote, e.mVerosity});
        }
    }
    return events;
}

TEST(SmfWriter, HeaderTempoNameAndEndOfTrack) {
    MusicBox box;
    box.ParseLine("O4C");
    const ZanMidiClass file = ReadBack(SmfWriter::WriteMelody(box, 1.0, 41, "Tune").bytes);
    EXPECT_EQ(file.mFormat, 0);
    EXPECT_EQ(file.mNumTracks, 1);
    EXPECT_EQ(file.mDeltatime, 1000);
    ASSERT_EQ(file.mTrack.size(), 1u);
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].mMeta(), 0x03);
    EXPECT_EQ(events[0].mData(), "Tune");
    EXPECT_EQ(events[1].mMeta(), 0x51);
    EXPECT_EQ(events[1].mData(), std::string("\x0F\x42\x40", 3)); // one tick is one millisecond
    EXPECT_TRUE(events.back().endoftrack());
    EXPECT_EQ(events.back().mPosition, 500u);
}

TEST(SmfWriter, LegatoNotesRestsAndProgram) {
    MusicBox box;
    box.ParseLine("O4 4C,D8E");
    const std::vector<Heard> expected = {
        {0, 0xC0, 40, 0},                          // instrument 41 is program 40
        {0, 0x90, 60, 100},   {375, 0x80, 60, 64}, // C, then the rest ends it
        {750, 0x90, 62, 100}, {1125, 0x80, 62, 64}, {1125, 0x90, 64, 100}, {1312, 0x80, 64, 64},
    };
    EXPECT_EQ(ChannelEvents(ReadBack(SmfWriter::WriteMelody(box, 1.0, 41, "t").bytes)), expected);
}

TEST(SmfWriter, TimesFollowTheSpeedWithoutDrift) {
    MusicBox box;
    box.ParseLine(std::string(1000, 'C')); // 1000 notes of 500 ms
    const ZanMidiClass file = ReadBack(SmfWriter::WriteMelody(box, 3.0, 1, "t").bytes);
    const std::vector<Heard> events = ChannelEvents(file);
    ASSERT_EQ(events.size(), 1 + 2 * 1000u);
    // 500 / 3 ms each: the last note starts at 999 * 166.67 = 166500 ms exactly.
    EXPECT_EQ(events[events.size() - 2].positionMs, 166500u);
    EXPECT_EQ(events[2].positionMs, 167u); // 166.67 rounded
}

TEST(SmfWriter, PitchesOutsideMidiAreSkippedAndCounted) {
    MusicBox box;
    box.ParseLine("LLLLLC O4C >>>>>>>>>C");
    const SmfWriter::Result result = SmfWriter::WriteMelody(box, 1.0, 1, "t");
    EXPECT_EQ(result.skippedNotes, 2u);
    const std::vector<Heard> expected = {
        {0, 0xC0, 0, 0}, {500, 0x90, 60, 100}, {1000, 0x80, 60, 64}};
    EXPECT_EQ(ChannelEvents(ReadBack(result.bytes)), expected);
}

TEST(SmfWriter, GapsBeyondOneDeltaAreBridged) {
    MusicBox box;
    box.ParseLine("1" + std::string(40, ']') + "C4C"); // a note of 2^31 - 1 ms
    const ZanMidiClass file = ReadBack(SmfWriter::WriteMelody(box, 0.1, 1, "t").bytes);
    const std::vector<Heard> events = ChannelEvents(file);
    ASSERT_EQ(events.size(), 5u);
    // Positions are 32-bit in the reader; check the delta sum through the end-of-track event
    // instead: 21474836470 ms + 3750 ms.
    std::uint64_t total = 0;
    for (const auto& e : file.mTrack[0].mEvent) {
        total += e.mDeltatime;
    }
    EXPECT_EQ(total, 21474836470ull + 3750u);
}

// Streamed from the text in pieces, the file is the one WriteMelody makes of the parsed notes.
TEST(SmfWriter, StreamedFileEqualsTheWholeOne) {
    struct Case {
        std::string text;
        double speed;
        int instrument;
    };
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "O4 8CD,E[F]G>A<B"; // more than one piece
    }
    const Case cases[] = {
        {"O4 4C,D8E", 1.0, 41},
        {"", 2.0, 1},
        {"LLLLLC O4C >>>>>>>>>C", 0.5, 128},
        {"1" + std::string(40, ']') + "C4C", 0.1, 1}, // bridged gaps
        {many, 3.0, 7},
    };
    for (const Case& c : cases) {
        MusicBox box;
        box.ParseLine(c.text);
        const SmfWriter::Result whole = SmfWriter::WriteMelody(box, c.speed, c.instrument, "t");
        const SmfWriter::Measured measured =
            SmfWriter::MeasureMelody(c.text, c.speed, c.instrument, "t");
        std::string streamed;
        std::size_t largestPiece = 0;
        SmfWriter::StreamMelody(c.text, c.speed, c.instrument, "t", measured,
                                [&](std::string_view piece) {
                                    streamed += piece;
                                    largestPiece = std::max(largestPiece, piece.size());
                                });
        EXPECT_EQ(streamed, whole.bytes) << c.text.substr(0, 40);
        EXPECT_EQ(measured.bytes, whole.bytes.size());
        EXPECT_EQ(measured.skippedNotes, whole.skippedNotes);
        EXPECT_LE(largestPiece, SmfWriter::kChunkBytes + 16);
    }
}

TEST(SmfWriter, MeasuredLengthIsTheHeardLength) {
    EXPECT_DOUBLE_EQ(SmfWriter::MeasureMelody("O4 4C,D8E", 2.0, 1, "t").lengthMs,
                     (375 + 375 + 375 + 187) / 2.0);
    EXPECT_DOUBLE_EQ(SmfWriter::MeasureMelody("", 1.0, 1, "t").lengthMs, 0.0);
}

// Lengths far beyond any file: refused as too long for a track, quickly and without undefined
// behaviour, instead of gigabytes of bridging events or a wrapped length field.
TEST(SmfWriter, AbsurdLengthsAreRefusedNotWrapped) {
    const std::string longest = std::string(100, ']') + "C"; // every entry held at 2^31 - 1 ms
    for (const double speed : {1e-14, 1e-30, 1e-300}) {
        MusicBox box;
        box.ParseLine(longest + "D");
        EXPECT_THROW(SmfWriter::WriteMelody(box, speed, 1, "t"), std::length_error) << speed;
        EXPECT_THROW(SmfWriter::MeasureMelody(longest + "D", speed, 1, "t"), std::length_error)
            << speed;
    }
    MusicBox backwards;
    backwards.AddNote(60, 100, 1000);
    backwards.AddNote(62, 100, -5000);
    backwards.AddNote(64, 100, 1000);
    const std::vector<Heard> events =
        ChannelEvents(ReadBack(SmfWriter::WriteMelody(backwards, 1.0, 1, "t").bytes));
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[3].positionMs, 1000u); // the negative duration takes no time
    EXPECT_EQ(events[5].positionMs, 1000u);
}

} // namespace
} // namespace korrin
