// The notes of a track's channel as the file plays them (the tempo map of all tracks, chords,
// overlaps, velocity-0 note ons), their note calls, and which of them a music string kept.
#include "smf/OriginalNotes.h"

#include "SmfBuilder.h"
#include "smf/FaithfulConverter.h"
#include "smf/ImportTempo.h"
#include "smf/KeptNotes.h"
#include "smf/KestoMusicConverter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korrin {
namespace {

using test::Bytes;
using test::SmfBuilder;
using test::TrackEvents;

// Tempo payloads are big-endian microseconds per quarter note: 0x07A120 is 500000, and 60,000,000
// / 500,000 = 120. The other two are 1,000,000 and 250,000.
const Bytes kTempo120 = {0x07, 0xA1, 0x20};
const Bytes kTempo60 = {0x0F, 0x42, 0x40};
const Bytes kTempo240 = {0x03, 0xD0, 0x90};

// What the tests compare: times, pitch, velocity.
struct Note {
    double onMs;
    double offMs;
    int pitch;
    int velocity;
    // Times are compared exactly, without tolerance, so expected values should be ones a double
    // holds exactly, such as 250 or 3125.
    bool operator==(const Note&) const = default;
};

// Leaves out sixtyFourthMs, which the tempo map test checks separately.
std::vector<Note> Notes(const OriginalNotes& original) {
    std::vector<Note> out;
    for (const OriginalNote& note : original.notes()) {
        out.push_back({note.onMs, note.offMs, note.pitch, note.velocity});
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Note.
// With it a failed comparison prints times and pitches instead of raw bytes.
void PrintTo(const Note& n, std::ostream* os) {
    *os << "{" << n.onMs << ", " << n.offMs << ", " << n.pitch << ", " << n.velocity << "}";
}

ZanMidiClass OneTrack(const TrackEvents& events, std::uint16_t division = 480) {
    return ZanMidiClass(SmfBuilder().header(0, division).track(events.end()).bytes());
}

TEST(OriginalNotesTest, ReadsTheChannelsNotesAsTheyPlay) {
    // With no tempo event a quarter lasts 500 ms, so tick t falls at t * 500 / 480: tick 1200 is
    // 1250 ms. Notes are listed in the order of their note ons, whatever the order of their ends.
    // Of two overlapping notes of one pitch the first end closes the older, so the ends at 480 and
    // 720 give 0-500 and 250-750. A note without an end runs to the last event even if that is a
    // controller, here at tick 1440, or 1500 ms.
    const struct {
        const char* name;
        TrackEvents events;
        std::vector<Note> notes;
    } cases[] = {
        {"120 BPM until a tempo event",
         TrackEvents()
             .at(0, {0x90, 60, 100})
             .at(480, {0x80, 60, 0})
             .at(960, {0x90, 62, 90})
             .at(1200, {0x80, 62, 0}),
         {{0, 500, 60, 100}, {1000, 1250, 62, 90}}},
        {"a chord keeps every note and its velocity, in the file's order",
         TrackEvents()
             .at(0, {0x90, 64, 80})
             .at(0, {0x90, 60, 70})
             .at(0, {0x90, 67, 60})
             .at(960, {0x80, 60, 0})
             .at(960, {0x80, 64, 0})
             .at(960, {0x80, 67, 0}),
         {{0, 1000, 64, 80}, {0, 1000, 60, 70}, {0, 1000, 67, 60}}},
        {"a note on of velocity 0 ends the note",
         TrackEvents()
             .at(0, {0x90, 60, 100})
             .at(240, {0x90, 60, 0})
             .at(480, {0x90, 62, 1})
             .at(720, {0x90, 62, 0}),
         {{0, 250, 60, 100}, {500, 750, 62, 1}}},
        {"overlapping notes of one pitch end oldest first",
         TrackEvents()
             .at(0, {0x90, 60, 100})
             .at(240, {0x90, 60, 50})
             .at(480, {0x80, 60, 0})
             .at(720, {0x80, 60, 0}),
         {{0, 500, 60, 100}, {250, 750, 60, 50}}},
        {"a note never ended lasts until the track's last event",
         TrackEvents().at(0, {0x90, 60, 100}).at(1440, {0xB0, 7, 100}),
         {{0, 1500, 60, 100}}},
        {"other channels and stray note offs are left out",
         TrackEvents()
             .at(0, {0x80, 61, 0})
             .at(0, {0x91, 60, 100})
             .at(0, {0x90, 62, 100})
             .at(480, {0x81, 60, 0})
             .at(480, {0x80, 62, 0}),
         {{0, 500, 62, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Notes(OriginalNotes::Of(OneTrack(c.events), 0, 0)), c.notes);
    }
}

// Tempo events of any track make the map; a time-code division counts frames instead.
TEST(OriginalNotesTest, TimesNotesByTheTempoEventsOfAllTracks) {
    TrackEvents melody;
    for (std::uint32_t tick : {0u, 960u, 1920u, 2400u}) {
        // Each note lasts 240 ticks, half a quarter, so its length in milliseconds shows directly
        // which tempo is in force.
        melody.at(tick, {0x90, 60, 100}).at(tick + 240, {0x80, 60, 0});
    }
    const ZanMidiClass file(
        SmfBuilder()
            .header(1, 480, 3)
            .track(TrackEvents().meta(0, 0x51, kTempo120).meta(960, 0x51, kTempo60).end())
            .track(melody.end())
            .track(TrackEvents().meta(1920, 0x51, kTempo240).end())
            .bytes());
    const OriginalNotes original = OriginalNotes::Of(file, 1, 0);
    // The onsets add up the stretches before them: 960 ticks at 120 BPM take 1000 ms, the next 960
    // at 60 BPM take 2000 ms, and 480 at 240 BPM take 250 ms. The third note would start at 3000
    // either way, but lasts 125 ms only if the tempo in track 2 is read too.
    EXPECT_EQ(Notes(original), (std::vector<Note>{{0, 250, 60, 100},
                                                  {1000, 1500, 60, 100},
                                                  {3000, 3125, 60, 100},
                                                  {3250, 3375, 60, 100}}));
    std::vector<double> sixtyFourths;
    for (const OriginalNote& note : original.notes()) {
        sixtyFourths.push_back(note.sixtyFourthMs);
    }
    // A sixteenth of the quarter note at the note's own tempo: 500 / 16 = 31.25, 1000 / 16 = 62.5
    // and 250 / 16 = 15.625. KeptNotes::Match uses it as its tolerance.
    EXPECT_EQ(sixtyFourths, (std::vector<double>{31.25, 62.5, 15.625, 15.625}));
    EXPECT_EQ(original.endMs(), 3375);

    // 25 frames of 40 ticks: a millisecond a tick, whatever the tempo says.
    const ZanMidiClass frames(SmfBuilder()
                                  .header(0, 0xE728)
                                  .track(TrackEvents()
                                             .meta(0, 0x51, kTempo60)
                                             .at(100, {0x90, 60, 100})
                                             .at(600, {0x80, 60, 0})
                                             .end())
                                  .bytes());
    // In the division 0xE728 the high byte is -25 as a signed number, which marks time code at 25
    // frames a second, and the low byte is 40 ticks a frame. That makes 1000 ticks a second, so
    // ticks 100 and 600 are milliseconds as they stand; the 60 BPM event must not stretch them.
    EXPECT_EQ(Notes(OriginalNotes::Of(frames, 0, 0)), (std::vector<Note>{{100, 600, 60, 100}}));
    // No ticks to a quarter note: nothing can be timed.
    EXPECT_TRUE(
        OriginalNotes::Of(OneTrack(TrackEvents().at(0, {0x90, 60, 100}), 0), 0, 0).notes().empty());
}

TEST(OriginalNotesTest, TakesTheChannelsFirstProgramAndRefusesWhatIsNotThere) {
    const ZanMidiClass file = OneTrack(
        TrackEvents().at(0, {0xC1, 40}).at(0, {0xC0, 5}).at(0, {0xC0, 7}).at(0, {0x90, 60, 1}));
    EXPECT_EQ(OriginalNotes::Of(file, 0, 0).program(), 5);
    EXPECT_EQ(OriginalNotes::Of(file, 0, 1).program(), 40);
    // A missing program is nullopt and not 0, because 0 is itself a valid program number.
    EXPECT_EQ(OriginalNotes::Of(file, 0, 2).program(), std::nullopt);
    EXPECT_TRUE(OriginalNotes::Of(file, 1, 0).notes().empty());
    // Channel 0 does have a note, so 16 must not be cut down to four bits, which would find it.
    EXPECT_TRUE(OriginalNotes::Of(file, 0, 16).notes().empty());
    EXPECT_TRUE(OriginalNotes::Of(file, 0, -1).notes().empty());
}

// At one instant ends of sounding notes go before starts, so a note repeated at once sounds
// again; a note of no length starts before it ends.
TEST(OriginalNotesTest, CallsSoundTheNotesAsTheFileDoes) {
    // At tick 480 the file starts the second 60 before it ends the first. The end closes the older
    // note, so the one of velocity 80 runs on to tick 960, where 67 starts and ends at once.
    const ZanMidiClass file = OneTrack(TrackEvents()
                                           .at(0, {0x90, 60, 100})
                                           .at(0, {0x90, 64, 90})
                                           .at(480, {0x90, 60, 80})
                                           .at(480, {0x80, 60, 0})
                                           .at(480, {0x80, 64, 0})
                                           .at(960, {0x90, 67, 70})
                                           .at(960, {0x80, 67, 0})
                                           .at(960, {0x80, 60, 0}));
    // A call of velocity 0 is a note off. At 500 ms both ends move ahead of the new start, since
    // ending 60 after its restart would silence the new note. At 1000 ms the sounding 60 ends
    // first, and 67 keeps its start before its end.
    EXPECT_EQ(OriginalNotes::Of(file, 0, 0).Calls(), (std::vector<TimedNoteCall>{{0, {60, 100}},
                                                                                 {0, {64, 90}},
                                                                                 {500, {60, 0}},
                                                                                 {500, {64, 0}},
                                                                                 {500, {60, 80}},
                                                                                 {1000, {60, 0}},
                                                                                 {1000, {67, 70}},
                                                                                 {1000, {67, 0}}}));
}

// The editor reads "O3" as the octave of 48-59 and a quarter note as 375 ms at speed 1.
TEST(KeptNotesTest, PlacesTheMusicStringsNotesAtItsBpm) {
    const auto placed = [](std::string_view music, double bpm) {
        std::vector<std::vector<double>> out;
        for (const ConvertedNote& note : KeptNotes::OfMusic(music, bpm)) {
            // The pitch is widened to double so that the three values fit one vector and compare
            // with plain lists.
            out.push_back({note.onMs, note.offMs, static_cast<double>(note.pitch)});
        }
        return out;
    };
    // At 120 BPM an eighth lasts 250 ms. The comma is a rest of the current length, so D starts at
    // 500, and the quarter E fills 750 to 1250. Half the BPM below doubles each time.
    EXPECT_EQ(placed("8O3C,D4E", 120),
              (std::vector<std::vector<double>>{{0, 250, 48}, {500, 750, 50}, {750, 1250, 52}}));
    EXPECT_EQ(placed("8O3C,D4E", 60),
              (std::vector<std::vector<double>>{{0, 500, 48}, {1000, 1500, 50}, {1500, 2500, 52}}));
    // A BPM of 0 cannot scale anything and is read as 120.
    EXPECT_EQ(placed("4O3C", 0), placed("4O3C", 120));
    // Eighths the parser keeps as 187 ms each: the thousandth still starts on its beat.
    std::string eighths = "8O3";
    for (int i = 0; i < 1000; ++i) {
        eighths += 'C';
    }
    // Adding up the shortened lengths would drift: half a millisecond lost 999 times at the
    // editor's speed is about 666 ms once scaled to 120 BPM, so onsets have to come from the
    // beats.
    EXPECT_EQ(KeptNotes::OfMusic(eighths, 120).back().onMs, 999 * 250.0);
}

TEST(KeptNotesTest, MatchesPitchAndOnsetWithinASixtyFourthAtTheLocalTempo) {
    // A sixty-fourth lasts 31.25 ms at 120 BPM and 62.5 ms at 60 BPM.
    const auto original = [](double onMs, int pitch, double sixtyFourthMs) {
        // Length and velocity are fixed, as the cases vary just the onset, the pitch and the local
        // sixty-fourth.
        return OriginalNote{onMs, onMs + 100, sixtyFourthMs, static_cast<std::uint8_t>(pitch), 100};
    };
    const auto converted = [](double onMs, int pitch) {
        return ConvertedNote{onMs, onMs + 100, static_cast<std::uint8_t>(pitch)};
    };
    // The limit itself still matches: 31.25 ms late is kept, 32 is not. Being 50 ms early fails
    // against 31.25 but passes against the 62.5 of 60 BPM. Each written note answers for one
    // original, the nearest: 30 lies within reach of both 0 and 40, and takes 40.
    const struct {
        const char* name;
        std::vector<OriginalNote> original;
        std::vector<ConvertedNote> converted;
        // One flag per original note, in the order of the original list, so an empty conversion
        // still yields a flag for each.
        std::vector<bool> kept;
        // Added to the written pitch before comparing: 60 + 12 matches an original 72. A written
        // 127 becomes 139, which matches no note.
        int semitones = 0;
    } cases[] = {
        {"same pitch and onset", {original(0, 60, 31.25)}, {converted(0, 60)}, {true}},
        {"another pitch", {original(0, 60, 31.25)}, {converted(0, 61)}, {false}},
        {"late by a sixty-fourth", {original(0, 60, 31.25)}, {converted(31.25, 60)}, {true}},
        {"late by more", {original(0, 60, 31.25)}, {converted(32, 60)}, {false}},
        {"early by more at 120, within at 60",
         {original(1000, 60, 31.25), original(2000, 60, 62.5)},
         {converted(950, 60), converted(1950, 60)},
         {false, true}},
        {"a chord written as its top note",
         {original(0, 60, 31.25), original(0, 64, 31.25), original(0, 67, 31.25)},
         {converted(0, 67)},
         {false, false, true}},
        {"one written note answers for one of two alike",
         {original(0, 60, 31.25), original(0, 60, 31.25)},
         {converted(0, 60)},
         {true, false}},
        {"the nearest note is the one kept",
         {original(0, 60, 31.25), original(40, 60, 31.25)},
         {converted(30, 60)},
         {false, true}},
        {"every written note of a repeated one",
         {original(0, 60, 31.25), original(0, 60, 31.25), original(500, 60, 31.25)},
         {converted(0, 60), converted(10, 60), converted(500, 60)},
         {true, true, true}},
        {"nothing written", {original(0, 60, 31.25)}, {}, {false}},
        {"written an octave apart", {original(0, 72, 31.25)}, {converted(0, 60)}, {true}, 12},
        {"shifted out of range", {original(0, 127, 31.25)}, {converted(0, 127)}, {false}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptNotes::Match(c.original, c.converted, c.semitones), c.kept);
    }
}

// The plain conversion writes a chord one note after another and drops notes up to a dotted
// sixteenth: the roll shows those as not kept.
TEST(KeptNotesTest, TellsWhatTheConversionOfAFileKept) {
    const ZanMidiClass file = OneTrack(TrackEvents()
                                           .at(0, {0x90, 60, 100})
                                           .at(480, {0x80, 60, 0})
                                           .at(480, {0x90, 62, 100})
                                           .at(480, {0x90, 65, 100})
                                           .at(960, {0x80, 62, 0})
                                           .at(960, {0x80, 65, 0})
                                           .at(960, {0x90, 64, 100})
                                           .at(1020, {0x80, 64, 0})
                                           .at(1440, {0x90, 67, 100})
                                           .at(1920, {0x80, 67, 0}));
    // C, D and F come out as three quarters in a row, so D keeps its onset at 500 ms while F, its
    // partner in the chord, lands at 1000. E lasts 60 ticks and is dropped. The three quarters
    // fill 1500 ms, just where G starts in the file.
    const KestoMusicResult result = KestoMusicConverter::Convert(file, 0, 0, 1);
    const OriginalNotes original = OriginalNotes::Of(file, 0, 0);
    const auto converted = KeptNotes::OfMusic(result.music, result.bpm);
    // It writes octave 3 for 60-71, which the editor plays an octave lower.
    EXPECT_EQ(KeptNotes::Match(original.notes(), converted, 12),
              (std::vector<bool>{true, true, false, false, true}))
        << result.music;
    // Without the shift the written pitches 48, 50, 53 and 55 meet none of the originals.
    EXPECT_EQ(KeptNotes::Match(original.notes(), converted), std::vector<bool>(5, false));
}

// The faithful conversion is written for the editor's speed, on the file's tempo map: read as
// the editor plays it, it keeps every top note of a file whose tempo changes in another track.
TEST(KeptNotesTest, TheFaithfulConversionHeardAtTheEditorsSpeedKeepsEveryNote) {
    TrackEvents melody;
    int pitch = 60;
    // A note every 240 ticks over 32 quarters makes 64 notes, 16 of them at 120 BPM, 16 at 60 and
    // 32 at 240.
    for (std::uint32_t tick = 0; tick < 480 * 32; tick += 240) {
        melody.at(tick, {0x90, static_cast<std::uint8_t>(pitch), 100})
            .at(tick + 200, {0x80, static_cast<std::uint8_t>(pitch), 0});
        // Runs 60 to 72 and starts again, so a pitch returns only after 13 notes, and a note
        // written out of place cannot be matched with a neighbour of the same pitch.
        pitch = pitch == 72 ? 60 : pitch + 1;
    }
    const ZanMidiClass file(SmfBuilder()
                                .header(1, 480, 2)
                                .track(TrackEvents()
                                           .meta(0, 0x51, kTempo120)
                                           .meta(3840, 0x51, kTempo60)
                                           .meta(7680, 0x51, kTempo240)
                                           .end())
                                .track(melody.end())
                                .bytes());
    const FaithfulMusicResult faithful = FaithfulConverter::Convert(file, 1, 0, 1);
    const OriginalNotes original = OriginalNotes::Of(file, 1, 0);
    // AsHeard takes a playing speed where OfMusic takes a BPM, so the BPM of the result is first
    // turned into the speed the editor would use.
    const auto heard =
        KeptNotes::AsHeard(faithful.result.music, ImportTempo::HeardSpeed(faithful.result.bpm));
    // No shift of semitones is passed, unlike for the plain conversion: this one already writes
    // the octaves as the editor reads them.
    EXPECT_EQ(KeptNotes::Match(original.notes(), heard),
              std::vector<bool>(original.notes().size(), true))
        << faithful.result.music;
}

} // namespace
} // namespace korrin
