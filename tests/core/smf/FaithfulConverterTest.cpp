// The faithful conversion: one voice, rests that keep their time, the parser's own pitches,
// and the melody found again, at its pitches and times, when the string is parsed and played
// at the speed the editor sets from the returned BPM.
#include "smf/FaithfulConverter.h"

#include "SmfExamples.h"
#include "editor/EditorModel.h"
#include "editor/TempoControls.h"
#include "music/MusicBox.h"
#include "music/TempoCurve.h"
#include "smf/ImportDialogRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace korrin {
namespace {

using test::Bytes;
using test::kTempo100;
using test::kTempo120;
using test::SmfBuilder;
using test::TrackEvents;
using Outcome = KestoMusicResult::Outcome;

// A format-1 file: track 0 holds the conductor events, track 1 the given events.
ZanMidiClass TwoTracks(const TrackEvents& conductor, const TrackEvents& events,
                       std::uint16_t division = 480) {
    return ZanMidiClass(
        SmfBuilder().header(1, division, 2).track(conductor.end()).track(events.end()).bytes());
}

ZanMidiClass MelodyFile(const TrackEvents& events, std::uint16_t division = 480) {
    return TwoTracks(TrackEvents().meta(0, 0x51, kTempo120), events, division);
}

// Events added in any order and written sorted by time (note-offs first at equal times).
class EventList {
public:
    void Add(std::uint32_t tick, std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
        events_.push_back({tick, status, note, velocity});
    }
    void AddNote(std::uint32_t at, std::uint32_t ticks, std::uint8_t pitch) {
        Add(at, 0x90, pitch, 100);
        Add(at + ticks, 0x80, pitch, 0);
    }
    TrackEvents Sorted() const {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : (a.status == 0x80 && b.status != 0x80);
        });
        TrackEvents track;
        for (const Event& e : sorted) {
            const bool oneDataByte = (e.status & 0xE0) == 0xC0; // program change, pressure
            oneDataByte ? track.at(e.tick, {e.status, e.note})
                        : track.at(e.tick, {e.status, e.note, e.velocity});
        }
        return track;
    }

private:
    struct Event {
        std::uint32_t tick;
        std::uint8_t status;
        std::uint8_t note;
        std::uint8_t velocity;
    };
    std::vector<Event> events_;
};

// A note of `ticks` at `at`, on channel 0.
TrackEvents& Note(TrackEvents& events, std::uint32_t at, std::uint32_t ticks, std::uint8_t pitch) {
    return events.at(at, {0x90, pitch, 100}).at(at + ticks, {0x80, pitch, 0});
}

// Notes given as {start, ticks, pitch}, in any order.
TrackEvents Notes(std::initializer_list<std::array<std::uint32_t, 3>> notes) {
    EventList list;
    for (const auto& [at, ticks, pitch] : notes) {
        list.AddNote(at, ticks, static_cast<std::uint8_t>(pitch));
    }
    return list.Sorted();
}

FaithfulMusicResult Convert(const ZanMidiClass& file, double noteLen = 1.0) {
    return FaithfulConverter::Convert(file, 1, 0, noteLen);
}

// A parsed note as heard: its pitch and its onset in real ms.
struct HeardNote {
    std::int32_t pitch;
    double ms;
};

// The speed a playback runs at once the editor has taken the result: the import result text,
// the slider's TEMPO from its BPM, the speed field the slider fills, the speed a playback
// reads from it.
double EditorSpeed(const KestoMusicResult& result) {
    const auto takeOver = EditorModel::TakeImportResult(
        ImportResultText(result.music, FormatBpm(result.bpm), result.program));
    EXPECT_TRUE(takeOver.has_value());
    TempoControls tempo;
    tempo.SliderMoved(takeOver ? takeOver->tempo : TempoControls::kMin);
    return static_cast<double>(tempo.PlaybackSpeed());
}

// The notes of the string as a playback sounds them at the editor's speed: each entry lasts its
// duration divided by the speed, from where the one before started.
std::vector<HeardNote> Heard(const KestoMusicResult& result) {
    const double speed = EditorSpeed(result);
    MusicBox box;
    box.ParseLine(result.music);
    std::vector<HeardNote> heard;
    double now = 0;
    for (std::size_t i = 1; i < box.Pitch().size(); ++i) {
        if (box.Velocity()[i] > 0) {
            heard.push_back({box.Pitch()[i], now});
        }
        now += box.Duration()[i] / speed;
    }
    return heard;
}

// The file's clock, worked out here on its own: tempo changes as {tick, BPM}, 120 BPM before
// the first.
class TestClock {
public:
    TestClock(std::vector<std::pair<std::uint32_t, double>> changes, std::uint16_t division)
        : changes_(std::move(changes)), division_(division) {}
    double Ms(std::uint32_t tick) const {
        double ms = 0;
        std::uint32_t from = 0;
        double bpm = 120;
        for (const auto& [at, next] : changes_) {
            if (at >= tick) {
                break;
            }
            ms += (at - from) * QuarterMs(bpm) / division_;
            from = at;
            bpm = next;
        }
        return ms + (tick - from) * QuarterMs(bpm) / division_;
    }
    // A 64th note at `tick`.
    double SixtyFourthMs(std::uint32_t tick) const {
        double bpm = 120;
        for (const auto& [at, next] : changes_) {
            bpm = at <= tick ? next : bpm;
        }
        return QuarterMs(bpm) / 16;
    }

private:
    static double QuarterMs(double bpm) { return 60000.0 / bpm; }
    std::vector<std::pair<std::uint32_t, double>> changes_;
    std::uint16_t division_;
};

// Tempo meta data of a BPM (whole microseconds per quarter).
Bytes TempoBytes(double bpm) {
    const auto us = static_cast<std::uint32_t>(std::lround(60000000.0 / bpm));
    return {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
            static_cast<std::uint8_t>(us)};
}

struct VoiceNoteAt {
    std::uint32_t tick;
    std::int32_t pitch;
};

// A file's track events and the notes of its top voice.
struct Fixture {
    TrackEvents events;
    std::vector<VoiceNoteAt> voice;
};

// ---- Exact strings for the basic rules.

struct StringCase {
    const char* what;
    TrackEvents events;
    double noteLen;
    std::string music;
};

void PrintTo(const StringCase& c, std::ostream* os) {
    *os << c.what;
}

class FaithfulStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(FaithfulStringTest, WritesTheExpectedMusicString) {
    const StringCase& c = GetParam();
    // A tempo whose quarter, written "4" (× mapping), plays at exactly a speed the slider has
    // (TEMPO 181, 205 BPM), so the lengths come out as plain note values with no correction
    // for a speed that is a little off.
    const double speed = static_cast<float>(TempoCurve::TempoToSpeed(181));
    const ZanMidiClass file =
        TwoTracks(TrackEvents().meta(0, 0x51, TempoBytes(160 * speed / c.noteLen)), c.events);
    const FaithfulMusicResult r = Convert(file, c.noteLen);
    EXPECT_EQ(r.result.outcome, Outcome::Converted);
    EXPECT_EQ(r.result.music, c.music);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FaithfulStringTest,
    ::testing::Values(
        StringCase{"legato quarters, MIDI 60 is O4C", Notes({{0, 480, 60}, {480, 480, 62}}), 1,
                   "4O4CD"},
        StringCase{"a rest takes its time", Notes({{0, 480, 60}, {960, 480, 62}}), 1, "4O4C,D"},
        StringCase{"a leading rest from time 0", Notes({{960, 480, 60}}), 1, "2,4O4C"},
        StringCase{"mapping 2 doubles every length", Notes({{0, 480, 60}, {960, 240, 62}}), 2,
                   "2O4C,4D"},
        StringCase{"top note of a chord", Notes({{0, 960, 60}, {0, 960, 67}, {5, 960, 64}}), 1,
                   "2O4G"},
        StringCase{"a strum sounds its top note from the strum's start",
                   Notes({{0, 960, 48}, {12, 948, 55}, {24, 936, 60}, {36, 924, 64}}), 1, "2O4E"},
        StringCase{"eighth-note triplets", Notes({{0, 160, 60}, {160, 160, 62}, {320, 160, 64}}), 1,
                   "8[O4CDE"},
        StringCase{"a dotted rhythm", Notes({{0, 720, 60}, {720, 240, 62}}), 1, "4.O4C8D"},
        StringCase{"a blank between 4/4 bars", Notes({{0, 1920, 60}, {1920, 1920, 62}}), 1,
                   "1O4C D"},
        StringCase{"whole-bar rests split at bar lines", Notes({{0, 480, 60}, {5760, 480, 62}}), 1,
                   "4O4C2., 1, , 4D"},
        StringCase{
            "lowest and highest octaves",
            Notes({{0, 480, 0}, {480, 480, 12}, {960, 480, 95}, {1440, 480, 96}, {1920, 480, 127}}),
            1, "4O0<CO0CO6B>C >>G"},
        StringCase{"a staccato note keeps its rest", Notes({{0, 240, 60}, {480, 480, 60}}), 1,
                   "8O4C,4C"}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// ---- The report.

TEST(FaithfulReportTest, CountsWhatWasDroppedMergedSplitAndIgnored) {
    TrackEvents conductor;
    conductor.meta(0, 0x51, kTempo120)
        .meta(480, 0x51, TempoBytes(240))
        .meta(1920, 0x51, TempoBytes(240));
    EventList list;
    list.Add(0, 0xC0, 5, 0);
    list.Add(0, 0xC0, 7, 0);
    list.AddNote(0, 480, 60);
    list.AddNote(0, 480, 64); // chord: dropped
    list.AddNote(0, 480, 55); // chord: dropped
    // A grace note 24 ms early: too far for a chord, too close for the shortest length, merges.
    list.AddNote(914, 46, 73);
    list.AddNote(960, 480, 74);
    list.AddNote(1920, 480 * 32, 76); // 32 quarters, 8000 ms: longer than any length
    const FaithfulMusicResult r = Convert(TwoTracks(conductor, list.Sorted()), 1.0);
    ASSERT_EQ(r.result.outcome, Outcome::Converted);
    EXPECT_EQ(r.report.notesWritten, 3u);
    EXPECT_EQ(r.report.notesDroppedByOneVoice, 2u);
    EXPECT_EQ(r.report.notesMerged, 1u);
    EXPECT_EQ(r.report.notesSplitIntoRepeats, 1u);
    EXPECT_EQ(r.report.tempoChangesFollowed, 1u); // the third event repeats the second tempo
    EXPECT_EQ(r.result.program, "5");
    EXPECT_FALSE(r.result.includeZero);
    MusicBox box;
    box.ParseLine(r.result.music);
    const auto rests =
        static_cast<std::size_t>(std::count(box.Velocity().begin() + 1, box.Velocity().end(), 0));
    EXPECT_EQ(r.report.restsWritten, rests);
    // The grace note yields to its main note, which keeps its own time.
    EXPECT_EQ(std::count(box.Pitch().begin(), box.Pitch().end(), 73), 0);
    EXPECT_EQ(std::count(box.Pitch().begin(), box.Pitch().end(), 74), 1);
    EXPECT_LE(r.report.largestOnsetRoundingMs, 60000.0 / 240 / 16); // a 64th note at 240 BPM
}

// Onsets a little closer than the shortest length (41 ms as written) stay apart when the note
// written at that length still leaves the next onset in time: here 28 ticks at 143 BPM are
// 45.9 ms, and at the speed the slider gives 40.98 ms as written.
TEST(FaithfulReportTest, OnsetsTheShortestLengthStillPlacesInTimeStayApart) {
    const ZanMidiClass file = TwoTracks(
        TrackEvents().meta(0, 0x51, TempoBytes(143)),
        Notes({{0, 24, 60}, {28, 228, 62}, {256, 256, 64}, {512, 28, 65}, {540, 200, 67}}), 256);
    const FaithfulMusicResult r = Convert(file);
    const double gapMs = 28 * 60000.0 / 143 / 256;
    ASSERT_LT(gapMs * EditorSpeed(r.result), WritableLengths::kShortestMs);
    EXPECT_EQ(r.report.notesMerged, 0u);
    const std::vector<HeardNote> heard = Heard(r.result);
    const std::array<double, 5> onsets = {0, gapMs, 256 * gapMs / 28, 512 * gapMs / 28,
                                          540 * gapMs / 28};
    ASSERT_EQ(heard.size(), onsets.size()) << r.result.music;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_NEAR(heard[i].ms, onsets[i], 60000.0 / 143 / 16 + 1 / EditorSpeed(r.result)) << i;
    }
}

// A long run of onsets closer than the shortest length: some merge, so that the lateness of
// the kept ones never adds up.
TEST(FaithfulReportTest, RunsTooCloseForTheShortestLengthNeverFallBehind) {
    EventList list;
    for (std::uint32_t n = 0; n < 400; ++n) {
        list.AddNote(n * 46, 40, static_cast<std::uint8_t>(60 + n % 12)); // 48 ms apart
    }
    const FaithfulMusicResult r = Convert(MelodyFile(list.Sorted()));
    EXPECT_GT(r.report.notesMerged, 0u);
    EXPECT_LE(r.report.largestOnsetRoundingMs, 60000.0 / 120 / 16);
}

// ---- Outcomes and bounds, as the default conversion.

TEST(FaithfulOutcomeTest, UnusableInputsGetTheirOutcome) {
    const Bytes track = Notes({{0, 480, 60}}).end();
    const ZanMidiClass divisionZero(SmfBuilder().header(0, 0).track(track).bytes());
    EXPECT_EQ(FaithfulConverter::Convert(divisionZero, 0, 0, 1.0).result.outcome,
              Outcome::UnusableTiming);
    const ZanMidiClass fine(SmfBuilder().header(0, 480).track(track).bytes());
    EXPECT_EQ(FaithfulConverter::Convert(fine, 0, 0, 0.0).result.outcome, Outcome::UnusableTiming);
    EXPECT_EQ(FaithfulConverter::Convert(fine, 0, 0, NAN).result.outcome, Outcome::UnusableTiming);
    EXPECT_EQ(FaithfulConverter::Convert(fine, 0, 0, 1e300).result.outcome,
              Outcome::UnusableTiming);
    EXPECT_EQ(FaithfulConverter::Convert(fine, 1, 0, 1.0).result.outcome, Outcome::NoSuchTrack);
    const ZanMidiClass metaOnly = MelodyFile(TrackEvents());
    EXPECT_EQ(FaithfulConverter::Convert(metaOnly, 0, 0, 1.0).result.outcome,
              Outcome::NoChannelEvents);
    const FaithfulMusicResult otherChannel = FaithfulConverter::Convert(fine, 0, 3, 1.0);
    EXPECT_EQ(otherChannel.result.outcome, Outcome::Converted);
    EXPECT_EQ(otherChannel.result.music, "");
    EXPECT_EQ(FaithfulConverter::Convert(fine, 0, 16, 1.0).result.music, "");
}

TEST(FaithfulOutcomeTest, HugeGapsStopAtTheSizeLimit) {
    // Division 1 and a delta time near 2^28: about 10^11 ms of rest.
    TrackEvents events;
    Note(events, 0, 1, 60);
    Note(events, 0x0FFFFFF0, 1, 62);
    const ZanMidiClass file = MelodyFile(events, 1);
    const FaithfulMusicResult r = FaithfulConverter::Convert(file, 1, 0, 4.0, 4096);
    EXPECT_TRUE(r.result.cut);
    EXPECT_LE(r.result.music.size(), 4096u);
    EXPECT_GT(r.result.music.size(), 4000u);
}

TEST(FaithfulOutcomeTest, UnendedNotesLastUntilTheTracksLastEvent) {
    TrackEvents events;
    events.at(0, {0x90, 60, 100}).at(480, {0x90, 62, 100}).at(1440, {0xB0, 7, 100});
    EXPECT_EQ(Convert(MelodyFile(events)).result.music, "4O4C2D");
}

// ---- Heard timing: the string played at the editor's speed keeps the file's real time.

// Which track holds the tempo changes after the first tempo.
enum class TempoTrack { Conductor, Notes, Another };

struct TimingCase {
    const char* what;
    std::vector<std::pair<std::uint32_t, double>> tempos; // {tick, BPM}, the first at tick 0
    TempoTrack where;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.what;
}

// Changes every quarter note, from `from` to `to` BPM over `quarters` quarters.
std::vector<std::pair<std::uint32_t, double>> Ramp(double from, double to, std::uint32_t quarters) {
    std::vector<std::pair<std::uint32_t, double>> tempos;
    for (std::uint32_t q = 0; q <= quarters; ++q) {
        tempos.emplace_back(q * 480, from + (to - from) * q / quarters);
    }
    return tempos;
}

// Eighths, sixteenths, triplets, dotted and long notes and a rest, 40 bars at division 480.
Fixture TimingMelody() {
    static constexpr std::uint32_t kRhythm[] = {240, 240, 120, 120, 480, 160, 160, 160, 720, 240};
    static constexpr std::int32_t kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    Fixture f;
    EventList list;
    std::uint32_t at = 0;
    for (std::size_t n = 0; at < 40 * 1920; ++n) {
        const std::uint32_t ticks = kRhythm[n % std::size(kRhythm)];
        if (n % 13 != 12) {
            const auto pitch = static_cast<std::uint8_t>(kScale[n % std::size(kScale)]);
            list.AddNote(at, ticks * 9 / 10, pitch);
            f.voice.push_back({at, pitch});
        }
        at += ticks;
    }
    f.events = list.Sorted();
    return f;
}

ZanMidiClass TimingFile(const TimingCase& c, const TrackEvents& notes) {
    TrackEvents conductor;
    TrackEvents another;
    EventList noteEvents;
    conductor.meta(0, 0x51, TempoBytes(c.tempos.front().second));
    TrackEvents& changes = c.where == TempoTrack::Conductor ? conductor : another;
    for (std::size_t i = 1; i < c.tempos.size(); ++i) {
        changes.meta(c.tempos[i].first, 0x51, TempoBytes(c.tempos[i].second));
    }
    if (c.where != TempoTrack::Notes) {
        return ZanMidiClass(SmfBuilder()
                                .header(1, 480, 3)
                                .track(conductor.end())
                                .track(notes.end())
                                .track(another.end())
                                .bytes());
    }
    // The notes' own track: tempo events merged into it at their ticks.
    Bytes track = notes.end();
    TrackEvents merged;
    std::size_t next = 1;
    const ZanMidiClass notesOnly(SmfBuilder().header(0, 480, 1).track(track).bytes());
    for (const ZanMidiEventClass& e : notesOnly.mTrack.front().mEvent) {
        for (; next < c.tempos.size() && c.tempos[next].first <= e.mPosition; ++next) {
            merged.meta(c.tempos[next].first, 0x51, TempoBytes(c.tempos[next].second));
        }
        if (e.Kind() == MidiEventKind::Channel) {
            merged.at(e.mPosition, {e.mEvent, e.mNote, e.mVerosity});
        }
    }
    return ZanMidiClass(
        SmfBuilder().header(1, 480, 2).track(conductor.end()).track(merged.end()).bytes());
}

class FaithfulTimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FaithfulTimingTest, EveryNoteIsHeardAtTheFilesRealTime) {
    const TimingCase& c = GetParam();
    const Fixture f = TimingMelody();
    const ZanMidiClass file = TimingFile(c, f.events);
    const TestClock clock(c.tempos, 480);
    std::size_t changes = 0;
    for (std::size_t i = 1; i < c.tempos.size(); ++i) {
        changes += TempoBytes(c.tempos[i].second) != TempoBytes(c.tempos[i - 1].second) ? 1 : 0;
    }
    for (const double noteLen : {1.0, 2.0, 4.0}) {
        const FaithfulMusicResult r = Convert(file, noteLen);
        ASSERT_EQ(r.result.outcome, Outcome::Converted);
        const double speed = EditorSpeed(r.result);
        const std::vector<HeardNote> heard = Heard(r.result);
        // Notes that the speed brings too close for the shortest length merge; the kept ones
        // are the voice's notes in order, each matched to the nearest of its pitch.
        EXPECT_EQ(r.report.notesWritten + r.report.notesMerged, f.voice.size());
        double worstMs = 0;
        double worst64ths = 0;
        std::size_t next = 0;
        for (const HeardNote& note : heard) {
            std::size_t match = f.voice.size();
            double error = std::numeric_limits<double>::infinity();
            for (std::size_t j = next > 0 ? next - 1 : 0; j < std::min(next + 8, f.voice.size());
                 ++j) {
                const double e = std::abs(note.ms - clock.Ms(f.voice[j].tick));
                if (f.voice[j].pitch == note.pitch && e < error) {
                    match = j;
                    error = e;
                }
            }
            ASSERT_LT(match, f.voice.size()) << "mapping " << noteLen << ", at " << note.ms;
            const double sixtyFourth = clock.SixtyFourthMs(f.voice[match].tick);
            if (next > 0 && match == next - 1) {
                continue; // a repeat of a note too long for one length
            }
            // Within a 64th, plus the rounding of the lengths to whole milliseconds.
            EXPECT_LE(error, sixtyFourth + 1 / speed)
                << "mapping " << noteLen << ", note " << match << " at " << f.voice[match].tick;
            worstMs = std::max(worstMs, error);
            worst64ths = std::max(worst64ths, error / sixtyFourth);
            next = match + 1;
        }
        EXPECT_NEAR(r.report.largestOnsetRoundingMs, worstMs, 1 / speed) << "mapping " << noteLen;
        EXPECT_EQ(r.report.tempoChangesFollowed, changes);
        RecordProperty("mapping" + std::to_string(static_cast<int>(noteLen)) + "_worst_ms",
                       std::to_string(worstMs));
        RecordProperty("mapping" + std::to_string(static_cast<int>(noteLen)) + "_worst_64ths",
                       std::to_string(worst64ths));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, FaithfulTimingTest,
    ::testing::Values(
        TimingCase{"20 BPM", {{0, 20}}, TempoTrack::Conductor},
        TimingCase{"33 BPM", {{0, 33}}, TempoTrack::Conductor},
        TimingCase{"47 BPM", {{0, 47}}, TempoTrack::Conductor},
        TimingCase{"60 BPM", {{0, 60}}, TempoTrack::Conductor},
        TimingCase{"77 BPM", {{0, 77}}, TempoTrack::Conductor},
        TimingCase{"100 BPM", {{0, 100}}, TempoTrack::Conductor},
        TimingCase{"120 BPM", {{0, 120}}, TempoTrack::Conductor},
        TimingCase{"144 BPM", {{0, 144}}, TempoTrack::Conductor},
        TimingCase{"173 BPM", {{0, 173}}, TempoTrack::Conductor},
        TimingCase{"210 BPM", {{0, 210}}, TempoTrack::Conductor},
        TimingCase{"280 BPM", {{0, 280}}, TempoTrack::Conductor},
        TimingCase{"400 BPM", {{0, 400}}, TempoTrack::Conductor},
        TimingCase{"a ramp from 60 to 200 BPM", Ramp(60, 200, 64), TempoTrack::Conductor},
        TimingCase{"a ramp from 180 down to 40 BPM", Ramp(180, 40, 96), TempoTrack::Conductor},
        TimingCase{"changes in a track of their own",
                   {{0, 120}, {1920, 60}, {3840, 180}, {9600, 90}},
                   TempoTrack::Another},
        TimingCase{"changes in the notes' own track",
                   {{0, 96}, {2880, 150}, {7680, 72}},
                   TempoTrack::Notes}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// A quarter note at the file's first tempo is written as the mapping's quarter wherever the
// slider has a speed near enough; the heard speed stays the file's.
struct QuarterCase {
    double bpm;
    double noteLen;
    const char* quarter;
};

void PrintTo(const QuarterCase& c, std::ostream* os) {
    *os << c.bpm << " BPM, mapping " << c.noteLen;
}

class FaithfulQuarterTest : public ::testing::TestWithParam<QuarterCase> {};

TEST_P(FaithfulQuarterTest, WritesTheFilesQuarterAsTheMappingsQuarter) {
    const QuarterCase& c = GetParam();
    const ZanMidiClass file =
        TwoTracks(TrackEvents().meta(0, 0x51, TempoBytes(c.bpm)), Notes({{0, 480, 60}}));
    const FaithfulMusicResult r = Convert(file, c.noteLen);
    EXPECT_EQ(r.result.music, std::string(c.quarter) + "O4C");
    const double heardQuarterMs = Notation::DigitMs(4) * c.noteLen / EditorSpeed(r.result);
    EXPECT_NEAR(heardQuarterMs, 60000 / c.bpm, 0.03 * 60000 / c.bpm);
}

// Of two tempo events at one tick only the later sounds: it is the first tempo, and the one
// before it is no change.
TEST(FaithfulQuarterTest, TheLastTempoEventAtTheStartIsTheFirstTempo) {
    const ZanMidiClass file =
        TwoTracks(TrackEvents().meta(0, 0x51, TempoBytes(100)).meta(0, 0x51, TempoBytes(120)),
                  Notes({{0, 480, 60}, {480, 480, 62}}));
    const FaithfulMusicResult r = Convert(file);
    EXPECT_EQ(r.result.music, "4O4CD");
    EXPECT_EQ(r.report.tempoChangesFollowed, 0u);
    EXPECT_NEAR(Heard(r.result).back().ms, 500, 60000.0 / 120 / 16);
}

INSTANTIATE_TEST_SUITE_P(Mappings, FaithfulQuarterTest,
                         ::testing::Values(QuarterCase{60, 1, "4"}, QuarterCase{100, 1, "4"},
                                           QuarterCase{120, 1, "4"}, QuarterCase{200, 1, "4"},
                                           QuarterCase{400, 1, "4"}, QuarterCase{60, 2, "2"},
                                           QuarterCase{120, 2, "2"}, QuarterCase{300, 2, "2"},
                                           QuarterCase{60, 4, "1"}, QuarterCase{120, 4, "1"}));

// ---- Acceptance: the top voice found again after ParseLine.

// Share of `voice` found in the string as heard: a note of the same pitch whose onset lies
// within a 64th note (at the file's 120 BPM) of the file's onset, plus a millisecond for the
// whole-millisecond lengths.
double FoundShare(const KestoMusicResult& result, const std::vector<VoiceNoteAt>& voice,
                  std::uint16_t division) {
    std::multimap<std::int32_t, double> onsets;
    for (const HeardNote& note : Heard(result)) {
        onsets.emplace(note.pitch, note.ms);
    }
    const TestClock clock({}, division);
    std::size_t found = 0;
    for (const VoiceNoteAt& note : voice) {
        const double at = clock.Ms(note.tick);
        const double tolerance = clock.SixtyFourthMs(note.tick) + 1;
        const auto [from, to] = onsets.equal_range(note.pitch);
        found += std::any_of(from, to,
                             [&](const auto& o) { return std::abs(o.second - at) <= tolerance; })
                     ? 1
                     : 0;
    }
    return voice.empty() ? 1.0 : static_cast<double>(found) / static_cast<double>(voice.size());
}

// A melody of the given rhythm (in ticks) over a bass and a chord note below it, struck a tick
// or two earlier; the melody is the top voice by construction. Pitches walk through a scale
// so that neighbours differ.
Fixture MelodyWithAccompaniment(const std::vector<std::uint32_t>& rhythm, double gate,
                                std::uint32_t restEvery, std::uint32_t repeats) {
    static constexpr std::int32_t kScale[] = {72, 74, 76, 77, 79, 81, 83, 84, 86, 88};
    Fixture f;
    EventList list;
    std::uint32_t at = 0;
    std::size_t n = 0;
    for (std::uint32_t r = 0; r < repeats; ++r) {
        for (const std::uint32_t ticks : rhythm) {
            ++n;
            if (restEvery != 0 && n % restEvery == 0) {
                at += ticks; // a rest of this length
                continue;
            }
            const auto pitch = static_cast<std::uint8_t>(kScale[n % std::size(kScale)]);
            const auto sounding =
                std::max<std::uint32_t>(3, static_cast<std::uint32_t>(ticks * gate));
            list.AddNote(at, sounding, static_cast<std::uint8_t>(pitch - 12));
            list.AddNote(at + 1, sounding - 1, static_cast<std::uint8_t>(pitch - 5));
            list.AddNote(at + 2, sounding - 2, pitch);
            f.voice.push_back({at + 2, pitch});
            at += ticks;
        }
    }
    f.events = list.Sorted();
    return f;
}

struct AcceptanceCase {
    const char* what;
    std::vector<std::uint32_t> rhythm; // at division 480
    double gate;
    std::uint32_t restEvery;
    std::uint32_t repeats;
};

void PrintTo(const AcceptanceCase& c, std::ostream* os) {
    *os << c.what;
}

class FaithfulAcceptanceTest : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(FaithfulAcceptanceTest, FindsTheTopVoiceAtItsPitchesAndTimes) {
    const AcceptanceCase& c = GetParam();
    for (const std::uint16_t division : {96, 120, 256, 480}) {
        std::vector<std::uint32_t> rhythm;
        for (const std::uint32_t ticks : c.rhythm) {
            rhythm.push_back(ticks * division / 480);
        }
        const Fixture f = MelodyWithAccompaniment(rhythm, c.gate, c.restEvery, c.repeats);
        const ZanMidiClass file = MelodyFile(f.events, division);
        for (const double noteLen : {1.0, 2.0, 4.0}) {
            const FaithfulMusicResult r = Convert(file, noteLen);
            ASSERT_EQ(r.result.outcome, Outcome::Converted);
            EXPECT_EQ(FoundShare(r.result, f.voice, division), 1.0)
                << "division " << division << " mapping " << noteLen << ": " << r.result.music;
            EXPECT_EQ(r.report.notesWritten, f.voice.size());
            EXPECT_EQ(r.report.notesDroppedByOneVoice, 2 * f.voice.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rhythms, FaithfulAcceptanceTest,
    ::testing::Values(
        AcceptanceCase{"straight eighths legato", {240}, 1.0, 0, 64},
        AcceptanceCase{"swing eighths staccato", {320, 160}, 0.5, 0, 40},
        AcceptanceCase{
            "triplets and sixteenths with rests", {160, 160, 160, 120, 120, 240}, 0.9, 7, 30},
        AcceptanceCase{
            "32nds, dotted notes and long notes", {60, 60, 120, 720, 240, 3840}, 0.95, 5, 12},
        AcceptanceCase{"quintuplets and septuplets",
                       {96, 96, 96, 96, 96, 68, 68, 68, 68, 68, 68, 72},
                       0.8,
                       0,
                       20}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

} // namespace
} // namespace korrin
