/*
 * Drives the state behind a MIDI import: the loaded file, the choices made for it and the result
 * of the last conversion taken. A choice stores its value and, once a file is there, hands out a
 * ConversionRequest; the static Convert works from that request alone, and Take puts the outcome
 * into the session only if the request still fits the current choices. Load and RunChoice go
 * through these steps in one go, while the tests about superseded conversions keep them apart to
 * change their order.
 */
#include "editor/ImportSession.h"

#include "smf/FaithfulConverter.h"
#include "smf/SmfExamples.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace korrin {
namespace {

using test::Bytes;
using test::FirstExampleFile;
using test::kTempo120;
using test::SmfBuilder;
using test::ThreeNamedTracksFile;
using test::TrackEvents;
using test::WholeNote;
using Message = ImportSession::Message;

// Program 3 and a C on channel 0, program 7 and a D on channel 9.
Bytes TwoChannelFile() {
    // The low half of a status byte is the channel, so 0xC9 sets the program of channel 9 and 0xC0
    // that of channel 0. 1920 ticks are four quarters of 480, the length of one whole note.
    TrackEvents mixed = WholeNote(TrackEvents().at(0, {0xC9, 7}).at(0, {0xC0, 3}), 0, 0, 60);
    return SmfBuilder().header(0, 480).track(WholeNote(mixed, 1920, 9, 38).end()).bytes();
}

// Reads `bytes` as the dialog's reader does: begin, read, convert the default track, take it.
ImportSession::Taken Load(ImportSession& session, const Bytes& bytes) {
    // The request is handed out before the file is read and carries the choices made so far; the
    // file and its default track are filled in below, once they are known.
    ConversionRequest request = session.BeginLoad();
    auto midi = std::make_shared<const ZanMidiClass>(bytes);
    session.Loaded(midi, bytes.size());
    // Bytes that are no MIDI file leave the session without a track, so there is nothing to
    // convert and the caller gets a default Taken.
    if (!session.track()) {
        return {};
    }
    request.midi = midi;
    request.track = *session.track();
    return session.Take(request, ImportSession::Convert(request));
}

// Runs the conversion a choice asked for, at once.
ImportSession::Taken RunChoice(ImportSession& session,
                               const std::optional<ConversionRequest>& request) {
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing request is
    // reported here and then tested once more before it is dereferenced.
    EXPECT_TRUE(request.has_value());
    return request ? session.Take(*request, ImportSession::Convert(*request))
                   : ImportSession::Taken{};
}

TEST(ImportSessionTest, ChoicesWithoutAFileOnlySetTheirFields) {
    ImportSession session;
    // Without a file there is nothing to convert, so each choice returns no request. The values
    // are kept all the same: mapping row 2 shows up below as factor 4.0.
    EXPECT_FALSE(session.ChooseChannel(4));
    EXPECT_FALSE(session.ChooseMapping(2));
    EXPECT_FALSE(session.ChooseFaithful(true));
    EXPECT_FALSE(session.ChooseTrack(1));
    EXPECT_EQ(session.channel(), 4);
    EXPECT_EQ(session.noteLen(), 4.0);
    EXPECT_EQ(session.mappingRow(), 2);
    EXPECT_FALSE(session.CanTake());
    EXPECT_FALSE(session.haveResult());
}

TEST(ImportSessionTest, LoadOffersTheDefaultTrackAndConvertsItWithTheChoices) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::size_t> track;
        const char* music;
    };
    // The format 1 file starts on track 1, as its track 0 has no notes, and the format 0 file on
    // track 0. In the music, key 60 is written as C of octave 3.
    const std::vector<Case> cases = {
        {"format 1", ThreeNamedTracksFile(), 1, "1O4C"},
        {"format 0", SmfBuilder().header(0, 480).track(WholeNote({}, 0, 0, 60).end()).bytes(), 0,
         "1O3C"},
        {"not MIDI", Bytes{'a', 'b', 'c'}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        ImportSession session;
        session.ChooseChannel(0);
        // Begun by hand to look at the session while it is loading. Load() below begins again, so
        // a second BeginLoad() has to replace the first.
        const ConversionRequest request = session.BeginLoad();
        EXPECT_TRUE(session.loading()) << c.name;
        EXPECT_FALSE(session.ChooseTrack(0)) << c.name << ": no conversion while loading";
        EXPECT_EQ(request.channel, 0);
        Load(session, c.bytes);
        EXPECT_EQ(session.track(), c.track) << c.name;
        EXPECT_EQ(session.music(), c.music) << c.name;
        EXPECT_EQ(session.CanTake(), c.track.has_value()) << c.name;
    }
}

TEST(ImportSessionTest, MappingMultipliesLengthsAndBpm) {
    struct Case {
        int row;
        double noteLen;
        const char* music;
        const char* bpm;
    };
    // Lengths and BPM grow by the same factor, so the music lasts as long as before. With factor 2
    // the quarter C becomes a half, the eighth D a quarter, and the whole G two whole notes, GG;
    // 120 BPM becomes 240. With factor 4 that G takes four whole notes and the quarter after it a
    // fifth, hence GGGGG.
    const Case cases[] = {{1, 2.0, "2O3C4D 2E1GG2G", "240"},
                          {2, 4.0, "1O3C2D 1EGGGGG", "480"},
                          {0, 1.0, "4O3C8D 4E1G4G", "120"},
                          // Outside the menu: the factor stays.
                          {3, 1.0, "4O3C8D 4E1G4G", "120"},
                          {-1, 1.0, "4O3C8D 4E1G4G", "120"}};
    // One session serves all the cases, so rows 3 and -1 meet the factor 1.0 that row 0 left
    // behind. They still hand out a request, although nothing changed.
    ImportSession session;
    Load(session, FirstExampleFile());
    for (const Case& c : cases) {
        const auto request = session.ChooseMapping(c.row);
        ASSERT_TRUE(request) << c.row;
        EXPECT_EQ(request->noteLen, c.noteLen) << c.row;
        RunChoice(session, request);
        EXPECT_EQ(session.noteLen(), c.noteLen) << c.row;
        EXPECT_EQ(session.music(), c.music) << c.row;
        EXPECT_EQ(session.bpmText(), c.bpm) << c.row;
    }
}

TEST(ImportSessionTest, ChannelConvertsThatChannelWithItsProgram) {
    ImportSession session;
    Load(session, TwoChannelFile());
    EXPECT_EQ(session.music(), "1O3C");
    EXPECT_EQ(session.program(), "3");
    RunChoice(session, session.ChooseChannel(9));
    // Key 38 is 3 * 12 + 2: the 2 is D, and the octave is 3 - 2 = 1, by the same count that makes
    // key 60 O3C.
    EXPECT_EQ(session.music(), "1O1D");
    EXPECT_EQ(session.program(), "7");
}

// What each outcome of a conversion does to the result shown before it (the first example's
// piano track) and what it tells.
TEST(ImportSessionTest, OutcomesKeepOrClearThePreviousResult) {
    struct Case {
        const char* name;
        Bytes bytes;
        // With a track chosen, the first example stays loaded and `bytes` is not read.
        int track; // chosen after the load; -1 keeps the default
        double editorNoteLen;
        Message message;
        bool kept; // the first example's result is still there
        bool canTake;
    };
    const Bytes noNotes = SmfBuilder()
                              .header(1, 480, 2)
                              .track(TrackEvents().meta(0, 0x51, kTempo120).end())
                              .track(TrackEvents().name("Lyrics").end())
                              .bytes();
    // A division of 0 means no ticks to a quarter, so note lengths cannot be worked out from the
    // file.
    const Bytes divisionZero =
        SmfBuilder().header(0, 0).track(WholeNote({}, 0, 0, 60).end()).bytes();
    const Case cases[] = {
        {"track without notes", FirstExampleFile(), 0, 1.0, Message::NoNotes, true, true},
        {"default track without notes", noNotes, -1, 1.0, Message::NoNotes, false, false},
        {"division 0", divisionZero, -1, 1.0, Message::ZeroDivision, false, false},
        {"mapping factor 0", FirstExampleFile(), -1, 0.0, Message::UnusableMapping, false, false},
    };
    for (const Case& c : cases) {
        ImportSession session;
        Load(session, FirstExampleFile());
        ASSERT_EQ(session.music(), "4O3C8D 4E1G4G");
        // Sets the factor directly, since the menu rows give only 1, 2 and 4 and could not produce
        // the 0 of the last case. The load that follows puts it into its request.
        session.SetMappingFactor(c.editorNoteLen);
        ImportSession::Taken taken;
        if (c.track < 0) {
            taken = Load(session, c.bytes);
        } else {
            taken = RunChoice(session, session.ChooseTrack(c.track));
        }
        EXPECT_TRUE(taken.current) << c.name;
        EXPECT_EQ(taken.message, c.message) << c.name;
        // A track without notes does not touch the result. That holds for the second case too: its
        // result is already gone when Take() runs, because beginning the load dropped it.
        EXPECT_EQ(taken.resultChanged, c.message != Message::NoNotes) << c.name;
        EXPECT_EQ(session.haveResult(), c.kept) << c.name;
        EXPECT_EQ(session.music(), c.kept ? "4O3C8D 4E1G4G" : "") << c.name;
        EXPECT_EQ(session.program(), c.kept ? "5" : "") << c.name;
        EXPECT_EQ(session.CanTake(), c.canTake) << c.name;
    }
}

TEST(ImportSessionTest, ResultCutAtTheLimitIsTakenAndSaidSo) {
    // One tick per quarter and a note of 2^28 ticks: 67 million whole notes asked for.
    ImportSession session;
    // 0x0FFFFFFF is the largest delta time a MIDI file can hold. With one tick to a quarter, four
    // ticks make a whole note, and a whole note takes at least one letter, so the music must be
    // cut while it is written.
    const auto taken =
        Load(session,
             SmfBuilder()
                 .header(0, 1)
                 .track(TrackEvents().at(0, {0x90, 60, 100}).at(0x0FFFFFFF, {0x80, 60, 0}).end())
                 .bytes());
    EXPECT_EQ(taken.message, Message::MusicCut);
    EXPECT_TRUE(session.CanTake());
    EXPECT_LE(session.music().size(), KestoMusicConverter::kMusicLimitBytes);
}

TEST(ImportSessionTest, ZeroLengthFlagFollowsTheResult) {
    ImportSession session;
    // 200 ticks fall between a sixteenth, 120, and an eighth, 240. The music writes this note with
    // length 0, which is what raises the flag.
    Load(session, SmfBuilder()
                      .header(0, 480)
                      .track(TrackEvents().at(0, {0x90, 60, 100}).at(200, {0x80, 60, 0}).end())
                      .bytes());
    EXPECT_EQ(session.music(), "0.O3C");
    EXPECT_TRUE(session.includeZero());
    // The flag belongs to the result and not to the session, so a result without such lengths has
    // to lower it again.
    Load(session, FirstExampleFile());
    EXPECT_FALSE(session.includeZero());
}

// Choices made one after another while conversions run elsewhere: whichever order the results
// come back in, only the one made for the last choices is taken (and only its message told).
TEST(ImportSessionTest, OnlyTheConversionOfTheCurrentChoicesIsTaken) {
    struct Case {
        const char* name;
        std::vector<int> tracks;     // chosen in this order
        std::vector<int> handedBack; // indexes into `tracks`, in the order results come back
        const char* music;
        int messages;
    };
    // Track 1, the default, reads 1O4C, track 2 reads 1O1C, and track 0 has no notes. In "two,
    // late first" the request for track 1 comes back first and is taken; the one for track 2 then
    // no longer fits and is dropped. In "back to the first choice" the outcome for track 0 arrives
    // in between, but track 2 is chosen again by then, so its message is not told.
    const Case cases[] = {
        {"one", {2}, {0}, "1O1C", 0},
        {"two in order", {2, 1}, {0, 1}, "1O4C", 0},
        {"two, late first", {2, 1}, {1, 0}, "1O4C", 0},
        {"no notes superseded", {0, 2}, {0, 1}, "1O1C", 0},
        {"no notes alone", {0}, {0}, "1O4C", 1},
        {"back to the first choice", {2, 0, 2}, {0, 1, 2}, "1O1C", 0},
    };
    for (const Case& c : cases) {
        ImportSession session;
        Load(session, ThreeNamedTracksFile());
        // All the requests are collected before the first result is handed back, so every result
        // meets the session as the last choice left it.
        std::vector<ConversionRequest> requests;
        for (const int track : c.tracks) {
            requests.push_back(*session.ChooseTrack(track));
            // The music of the default track is still held at this point, but it no longer belongs
            // to the chosen track, so it must not be taken.
            EXPECT_FALSE(session.CanTake()) << c.name << ": a conversion is on its way";
        }
        int messages = 0;
        for (const int index : c.handedBack) {
            const ConversionRequest& request = requests[static_cast<std::size_t>(index)];
            const auto taken = session.Take(request, ImportSession::Convert(request));
            messages += taken.message != Message::None ? 1 : 0;
        }
        EXPECT_EQ(session.music(), c.music) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_TRUE(session.CanTake()) << c.name;
    }
}

TEST(ImportSessionTest, ConversionOfOtherChoicesOrAnotherFileIsRefused) {
    ImportSession session;
    Load(session, TwoChannelFile());
    // Made for channel 0 and the default track of this file, then handed to sessions that have
    // since moved on in one respect each.
    const auto plain = *session.Request();
    const struct {
        const char* name;
        std::optional<ConversionRequest> (*choose)(ImportSession&);
    } changes[] = {
        {"channel", [](ImportSession& s) { return s.ChooseChannel(9); }},
        {"mapping", [](ImportSession& s) { return s.ChooseMapping(1); }},
        {"faithful", [](ImportSession& s) { return s.ChooseFaithful(true); }},
        {"another file",
         [](ImportSession& s) {
             Load(s, FirstExampleFile());
             // Load() has already taken its own conversion here. Asking for another request makes
             // the session wait once more, so this case can be checked like the others.
             return s.Request();
         }},
    };
    for (const auto& change : changes) {
        // Each change starts from a copy, so it differs from `plain` in that one choice and not in
        // those of the cases before it.
        ImportSession changed = session;
        const auto current = change.choose(changed);
        ASSERT_TRUE(current) << change.name;
        const std::string before = changed.music();
        const auto taken = changed.Take(plain, ImportSession::Convert(plain));
        EXPECT_FALSE(taken.current) << change.name;
        EXPECT_EQ(changed.music(), before) << change.name;
        EXPECT_FALSE(changed.CanTake()) << change.name << ": still waiting for its own";
        // Refusing the old result must not use up the wait: the request for the current choices is
        // still accepted afterwards.
        EXPECT_TRUE(changed.Take(*current, ImportSession::Convert(*current)).current);
    }
}

TEST(ImportSessionTest, NewFileDropsThePreviousResult) {
    ImportSession session;
    Load(session, FirstExampleFile());
    // Converted faithfully so that there is a report too, and its disappearance can be checked
    // below.
    RunChoice(session, session.ChooseFaithful(true));
    ASSERT_TRUE(session.report());
    // Beginning to load is enough to clear everything, before a byte of the new file is read. A
    // load that is cancelled therefore does not bring the old result back.
    session.BeginLoad();
    EXPECT_EQ(session.file(), nullptr);
    EXPECT_FALSE(session.haveResult());
    EXPECT_EQ(session.music(), "");
    EXPECT_EQ(session.program(), "");
    EXPECT_FALSE(session.report());
    EXPECT_FALSE(session.CanTake());
    // Cancelled: nothing converts, nothing can be taken.
    session.Cancelled();
    EXPECT_FALSE(session.loading());
    EXPECT_FALSE(session.Request());
    EXPECT_FALSE(session.CanTake());
}

TEST(ImportSessionTest, FaithfulConversionCarriesItsReportWhileChosen) {
    const Bytes bytes = FirstExampleFile();
    // The same conversion made without a session, for the default track 1 and factor 1.0, gives
    // the text and the report to compare with.
    const FaithfulMusicResult expected = FaithfulConverter::Convert(ZanMidiClass(bytes), 1, 0, 1.0);
    ImportSession session;
    Load(session, bytes);
    const std::string plain = session.music();
    EXPECT_FALSE(session.report());
    RunChoice(session, session.ChooseFaithful(true));
    EXPECT_EQ(session.music(), expected.result.music);
    EXPECT_NE(session.music(), plain);
    ASSERT_TRUE(session.report());
    EXPECT_EQ(session.report()->notesWritten, expected.report.notesWritten);
    // A track without notes keeps the faithful result and its report.
    EXPECT_EQ(RunChoice(session, session.ChooseTrack(0)).message, Message::NoNotes);
    EXPECT_EQ(session.music(), expected.result.music);
    EXPECT_TRUE(session.report());
    // Unchosen, the report goes at once, even though this track cannot be converted.
    const auto request = session.ChooseFaithful(false);
    EXPECT_FALSE(session.report());
    RunChoice(session, request);
    EXPECT_FALSE(session.report());
    // Track 0 gave no new music, so the text of the plain conversion can be checked only after
    // going back to track 1.
    RunChoice(session, session.ChooseTrack(1));
    EXPECT_EQ(session.music(), plain);
    EXPECT_FALSE(session.report());
}

// Where the chosen track's notes are, as each step leaves it.
TEST(ImportSessionTest, NotesPerChannelFollowTheChosenTrack) {
    using Channels = std::vector<ChannelNoteCounts::Channel>;
    ImportSession session;
    session.BeginLoad();
    EXPECT_FALSE(session.notes()) << "nothing counted while loading";
    EXPECT_FALSE(session.ChannelHasNoNotes());
    Load(session, TwoChannelFile());
    ASSERT_TRUE(session.notes());
    // Each pair is a channel and its number of notes. The counts cover the whole track, not just
    // the chosen channel 0, so channel 9 is listed as well.
    EXPECT_EQ(session.notes()->WithNotes(), (Channels{{0, 1}, {9, 1}}));
    EXPECT_FALSE(session.ChannelHasNoNotes());
    const struct {
        const char* name;
        std::int32_t channel;
        bool noNotes;
    } channels[] = {{"an empty channel", 5, true}, {"the drums", 9, false}, {"back", 0, false}};
    // Choosing a channel changes only the answer of ChannelHasNoNotes(). Channel 5 has nothing to
    // convert, and yet the track's counts stay as they are.
    for (const auto& c : channels) {
        RunChoice(session, session.ChooseChannel(c.channel));
        EXPECT_EQ(session.ChannelHasNoNotes(), c.noNotes) << c.name;
        EXPECT_EQ(session.notes()->WithNotes(), (Channels{{0, 1}, {9, 1}})) << c.name;
    }

    Load(session, ThreeNamedTracksFile());
    EXPECT_EQ(session.notes()->WithNotes(), (Channels{{0, 1}})) << "the default track";
    const auto request = session.ChooseTrack(0);
    EXPECT_FALSE(session.notes()) << "the previous track's counts are gone until converted";
    // The conductor track has no channel events: its result is not taken, its counts are.
    RunChoice(session, request);
    // Counts that are present but empty say that the track was looked at and has no notes; missing
    // counts say that it has not been looked at yet.
    ASSERT_TRUE(session.notes());
    EXPECT_TRUE(session.notes()->Empty());
    EXPECT_TRUE(session.ChannelHasNoNotes());
    RunChoice(session, session.ChooseTrack(2));
    EXPECT_EQ(session.notes()->WithNotes(), (Channels{{0, 1}}));
    session.ReleaseFile();
    EXPECT_FALSE(session.notes());
}

TEST(ImportSessionTest, BpmLabelTakesTheLeadingNumber) {
    // The number ends at the first character that does not fit, and its fraction is dropped: 143.9
    // gives 143 and 90bpm gives 90. 1e300 stops at the largest 32-bit value, and text without a
    // leading number gives 0. The text itself is kept as it was typed.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"120", 120}, {"143.9", 143}, {"90bpm", 90}, {"abc", 0}, {"1e300", 2147483647}, {"", 0}};
    for (const auto& [text, value] : cases) {
        ImportSession session;
        EXPECT_EQ(session.BpmTextChanged(text), value) << text;
        EXPECT_EQ(session.bpmText(), text);
    }
}

TEST(ImportSessionTest, OkTakesTheEditedTextOnlyWhenTheFieldWasEditedAndIsFilled) {
    using OkMusic = ImportSession::OkMusic;
    // `filling` outweighs `edited`: while the field is still being filled its text may be
    // incomplete, so the conversion's own music is used.
    const struct {
        bool edited;
        bool filling;
        OkMusic music;
    } cases[] = {{false, false, OkMusic::Conversion},
                 {true, false, OkMusic::EditedText},
                 {false, true, OkMusic::Conversion},
                 {true, true, OkMusic::Conversion}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImportSession::MusicOnOk(c.edited, c.filling), c.music) << c.edited << c.filling;
    }
}

TEST(ImportSessionTest, ResultTextJoinsMusicBpmFieldAndProgram) {
    ImportSession session;
    Load(session, FirstExampleFile());
    // This is the form EditorModel::TakeImportResult() takes apart again: music, BPM and program,
    // with five @ between them.
    EXPECT_EQ(session.ResultText(session.music()), "4O3C8D 4E1G4G@@@@@120@@@@@5");
    session.BpmTextChanged("90");
    // The music is the text passed in, not the session's own, while the BPM comes from the field
    // as last edited.
    EXPECT_EQ(session.ResultText("edited"), "edited@@@@@90@@@@@5");
    // The tail is what follows the music, beginning with the separator, so text and tail put
    // together equal ResultText() of that text.
    EXPECT_EQ(session.ResultTail(), "@@@@@90@@@@@5");
}

} // namespace
} // namespace korrin
