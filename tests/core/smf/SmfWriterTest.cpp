// Melody export, read back with our own reader and imported again.
#include "smf/SmfWriter.h"

#include "music/MusicBox.h"
#include "music/Notation.h"
#include "music/TempoCurve.h"
#include "smf/FaithfulConverter.h"
#include "smf/ZanMidiClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korrin {
namespace {

struct Heard {
    std::uint32_t tick;
    int status;
    int data1;
    int data2;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << '{' << h.tick << ", 0x" << std::hex << h.status << std::dec << ", " << h.data1
              << ", " << h.data2 << '}';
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
    EXPECT_EQ(file.mDeltatime, 480);
    ASSERT_EQ(file.mTrack.size(), 1u);
    const auto& events = file.mTrack[0].mEvent;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].mMeta(), 0x03);
    EXPECT_EQ(events[0].mData(), "Tune");
    EXPECT_EQ(events[1].mMeta(), 0x51);
    EXPECT_EQ(events[1].TempoMicroseconds(), 375'000u); // "4" lasts 375 ms at speed 1
    EXPECT_TRUE(events.back().endoftrack());
    EXPECT_EQ(events.back().mPosition, 640u); // 500 ms
}

TEST(SmfWriter, LegatoNotesRestsAndProgram) {
    MusicBox box;
    box.ParseLine("O4 4C,D8E");
    const std::vector<Heard> expected = {
        {0, 0xC0, 40, 0},                            // instrument 41 is program 40
        {0, 0x90, 60, 100},    {480, 0x80, 60, 64},  // C, then the rest ends it
        {960, 0x90, 62, 100},  {1440, 0x80, 62, 64}, // "8" is 187 ms, not 187.5: 239.36 ticks
        {1440, 0x90, 64, 100}, {1679, 0x80, 64, 64},
    };
    EXPECT_EQ(ChannelEvents(ReadBack(SmfWriter::WriteMelody(box, 1.0, 41, "t").bytes)), expected);
}

struct Onsets {
    int ticksPerQuarter;
    std::uint32_t tempo;
    std::vector<std::uint32_t> noteOnTicks;
    bool operator==(const Onsets&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Onsets& o) {
    os << o.ticksPerQuarter << " ticks, " << o.tempo << " us:";
    for (const std::uint32_t tick : o.noteOnTicks) {
        os << ' ' << tick;
    }
    return os;
}

Onsets OnsetsOf(const ZanMidiClass& file) {
    Onsets onsets{file.mDeltatime, 0, {}};
    for (const ZanMidiEventClass& e : file.mTrack.at(0).mEvent) {
        if (e.Kind() == MidiEventKind::Meta && e.mMeta() == 0x51) {
            onsets.tempo = e.TempoMicroseconds();
        } else if (e.Kind() == MidiEventKind::Channel && e.mEvent == 0x90) {
            onsets.noteOnTicks.push_back(e.mPosition);
        }
    }
    return onsets;
}

// The file's quarter note is the string's "4" at the speed, so quarters and triplets land on
// the grid other programs draw.
TEST(SmfWriter, QuarterNotesAndTripletsSitOnTheBeat) {
    struct Case {
        const char* music;
        float speed;
        Onsets want;
    };
    const float tempo130 = static_cast<float>(TempoCurve::TempoToSpeed(130));
    const Case cases[] = {
        {"O4 4CDEF", 1.0f, {480, 375'000, {0, 480, 960, 1440}}},
        {"O4 4CDEF", 2.0f, {480, 187'500, {0, 480, 960, 1440}}},
        {"O4 4CDEF", tempo130, {480, 376'123, {0, 480, 960, 1440}}},
        {"O4 6CDE 3FGA 4,B", tempo130, {480, 376'123, {0, 320, 640, 960, 1600, 2240, 3360}}},
        {"O4 2C 1D 4C", 1.0f, {480, 375'000, {0, 960, 2880}}},
        // Slow: a tick of 3750000 / 480 us would be 7.8 ms, so the division is 4 × 480.
        {"O4 4CD6EFG", 0.1f, {1920, 3'750'000, {0, 1920, 3840, 5120, 6400}}},
        // 37.5 s does not fit the tempo's three bytes: a quarter of it does, and "4" is written
        // as a whole note.
        {"O4 4CD", 0.01f, {4800, 9'375'000, {0, 19200}}},
    };
    for (const Case& c : cases) {
        MusicBox box;
        box.ParseLine(c.music);
        EXPECT_EQ(OnsetsOf(ReadBack(SmfWriter::WriteMelody(box, c.speed, 1, "t").bytes)), c.want)
            << c.music << " at " << c.speed;
    }
}

// Each note-on, played by the file's tempo and division, starts within 1 ms of the time the
// editor's playback starts it (durations over the speed, summed as the player sums them),
// however long the melody and whatever the speed.
TEST(SmfWriter, OnsetsAreWithinAMillisecondOfThePlayback) {
    std::string long4ths;
    for (int i = 0; i < 3000; ++i) {
        long4ths += "4C8.D0E";
    }
    const char* const melodies[] = {
        "O4 4CDEF 8CDEF 4.G8A 2B", // dotted and plain
        "O4 6CDE 3FGA 9CDE 7F5G",  // triplets and odd digits
        "O4 4C]D]E[F[[G 0A,,B",    // lengthened and shortened
    };
    std::vector<float> speeds = {0.01f, 0.0223f, 0.0224f, 0.39f, 0.4f, 2.0f, 100.0f};
    for (const int tempo : {1, 60, 100, 130, 200, 255}) {
        speeds.push_back(static_cast<float>(TempoCurve::TempoToSpeed(tempo)));
    }
    double largest = 0.0;
    for (const float speed : speeds) {
        for (const std::string music : {std::string(melodies[0]), std::string(melodies[1]),
                                        std::string(melodies[2]), long4ths}) {
            MusicBox box;
            box.ParseLine(music);
            const Onsets onsets =
                OnsetsOf(ReadBack(SmfWriter::WriteMelody(box, speed, 1, "t").bytes));
            double playbackMs = 0.0;
            std::size_t note = 0;
            for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
                if (box.Velocity()[i] > 0) {
                    ASSERT_LT(note, onsets.noteOnTicks.size());
                    const double fileMs = onsets.noteOnTicks[note++] *
                                          static_cast<double>(onsets.tempo) /
                                          onsets.ticksPerQuarter / 1000.0;
                    largest = std::max(largest, std::abs(fileMs - playbackMs));
                    ASSERT_LE(std::abs(fileMs - playbackMs), 1.0)
                        << music.substr(0, 30) << " at " << speed << ", note " << note;
                }
                playbackMs += box.Duration()[i] / static_cast<double>(speed);
            }
        }
    }
    RecordProperty("LargestOnsetErrorMs", std::to_string(largest));
    std::printf("largest onset error: %.4f ms\n", largest);
}

TEST(SmfWriter, PitchesOutsideMidiAreSkippedAndCounted) {
    MusicBox box;
    box.ParseLine("LLLLLC O4C >>>>>>>>>C");
    const SmfWriter::Result result = SmfWriter::WriteMelody(box, 1.0, 1, "t");
    EXPECT_EQ(result.skippedNotes, 2u);
    const std::vector<Heard> expected = {
        {0, 0xC0, 0, 0}, {640, 0x90, 60, 100}, {1280, 0x80, 60, 64}};
    EXPECT_EQ(ChannelEvents(ReadBack(result.bytes)), expected);
}

TEST(SmfWriter, GapsBeyondOneDeltaAreBridged) {
    MusicBox box;
    box.ParseLine("1" + std::string(40, ']') + "C4C"); // a note of 2^31 - 1 ms
    const ZanMidiClass file = ReadBack(SmfWriter::WriteMelody(box, 0.1, 1, "t").bytes);
    const std::vector<Heard> events = ChannelEvents(file);
    ASSERT_EQ(events.size(), 5u);
    // Positions are 32-bit in the reader; check the delta sum through the end-of-track event
    // instead: 21474836470 ms + 3750 ms at 1920 ticks to 3.75 s.
    std::uint64_t total = 0;
    for (const auto& e : file.mTrack[0].mEvent) {
        total += e.mDeltatime;
    }
    EXPECT_EQ(file.mDeltatime, 1920);
    EXPECT_EQ(total, 10'995'118'193u);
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
        {"O4 4CD6E", 0.01, 1}, // a division and tempo of their own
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
    EXPECT_EQ(events[3].tick, 1280u); // the negative duration takes no time
    EXPECT_EQ(events[5].tick, 1280u);
}

// ---- Imported again with the faithful conversion.

struct SoundedNote {
    std::int32_t pitch;
    double startMs; // as heard at the speed
};

std::vector<SoundedNote> SoundedNotes(const std::string& music, double speed) {
    MusicBox box;
    box.ParseLine(music);
    std::vector<SoundedNote> notes;
    double now = 0.0;
    for (std::size_t i = 1; i <= box.EntryCount(); ++i) {
        if (box.Velocity()[i] > 0) {
            notes.push_back({box.Pitch()[i], now});
        }
        now += box.Duration()[i] / speed;
    }
    return notes;
}

struct RoundTrip {
    std::vector<SoundedNote> exported;
    FaithfulMusicResult imported;
};

RoundTrip ExportAndImport(const std::string& music, float speed) {
    MusicBox box;
    box.ParseLine(music);
    const ZanMidiClass file = ReadBack(SmfWriter::WriteMelody(box, speed, 1, "t").bytes);
    return {SoundedNotes(music, speed), FaithfulConverter::Convert(file, 0, 0, 1.0)};
}

// Pitches, and onsets as heard at `importedSpeed`, within `toleranceMs`.
void ExpectSameNotes(const RoundTrip& trip, double importedSpeed, double toleranceMs) {
    ASSERT_EQ(trip.imported.result.outcome, KestoMusicResult::Outcome::Converted);
    const std::vector<SoundedNote> back = SoundedNotes(trip.imported.result.music, importedSpeed);
    ASSERT_EQ(back.size(), trip.exported.size()) << trip.imported.result.music;
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].pitch, trip.exported[i].pitch) << "note " << i;
        EXPECT_NEAR(back[i].startMs, trip.exported[i].startMs, toleranceMs) << "note " << i;
    }
}

struct TripCase {
    const char* music;
    float speed;
};

const TripCase kTripCases[] = {
    {"O4 4CDEF 2G,4A", 1.0f},
    {"O4 6CDE 3FGA 4.B8>C 1<C", static_cast<float>(TempoCurve::TempoToSpeed(130))},
    {"O3 8CDEF 16GAB", 2.0f},
    {"O5 4CD6EFG 2A", 0.1f}, // a division of 1920
};

// The importer reads the file's quarter as the string's "4" (375 ms at speed 1), so the string
// it writes is the exported one note for note and beat for beat: at the exporting speed it
// sounds as the export did. The faithful conversion writes onsets to within 2 ms (its report's
// rounding), hence the tolerance.
TEST(SmfWriterRoundTrip, FaithfulImportGivesBackPitchesAndBeats) {
    for (const TripCase& c : kTripCases) {
        SCOPED_TRACE(c.music);
        const RoundTrip trip = ExportAndImport(c.music, c.speed);
        ExpectSameNotes(trip, c.speed, 2.0 / c.speed + 1.0);
    }
}

// At the speed the editor takes from the imported BPM (through its TEMPO), the melody sounds as
// exported: every onset within a 64th note of the export's tempo, plus the rounding of the
// lengths to whole milliseconds. The slider's speeds are steps apart, so the string is written
// for a speed a little off the exporting one and the onsets are not as close as above.
TEST(SmfWriterRoundTrip, FaithfulImportSoundsAsExportedAtTheEditorsSpeed) {
    for (const TripCase& c : kTripCases) {
        SCOPED_TRACE(c.music);
        const RoundTrip trip = ExportAndImport(c.music, c.speed);
        const double editorSpeed =
            TempoCurve::TempoToSpeed(TempoCurve::BpmToTempo(trip.imported.result.bpm));
        const double sixtyFourthMs = Notation::DigitMs(4) / c.speed / 16;
        ExpectSameNotes(trip, static_cast<float>(editorSpeed), sixtyFourthMs + 1.0 / editorSpeed);
    }
}

} // namespace
} // namespace korrin
