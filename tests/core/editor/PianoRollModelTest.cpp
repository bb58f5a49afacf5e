/*
 * Parses short melody texts with a MusicBox, feeds the result to a PianoRollModel, and checks the
 * geometry and text links that come out. Entries are numbered from 1 and rests count among them.
 * Time turns into x through zoom and speed, pitch turns into y through the row height, and a
 * source range ties an entry back to its characters. Later edits are reported to the model without
 * a new parse: they shift the ranges and flag touched notes but leave the drawing in place.
 * Expected positions are computed from note lengths, not copied from a run.
 */
#include "editor/PianoRollModel.h"

#include "music/MusicBox.h"
#include "music/MusicTextReport.h"
#include "music/Notation.h"
#include "music/TempoCurve.h"

#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

// A model of `text` as the editor's parse makes it (ASCII texts: bytes are the positions).
class Roll {
public:
    // Keeping sources has to be switched on before the parse, since the ranges are read from the
    // box straight afterwards.
    explicit Roll(const std::string& text) {
        box.setKeepSources(true);
        MusicTextReport report;
        box.ParseLine(text, report);
        // Hands over pointers to the box's own arrays, so the box must be parsed before this and
        // still be there when Reset runs.
        PianoRollModel::Parse parse{&box.Pitch(), &box.Velocity(), &box.Duration(), {}, {}};
        // Runs from 0 through EntryCount, one more than the number of entries, so that an entry's
        // number is also its index in sources.
        for (std::size_t entry = 0; entry <= box.EntryCount(); ++entry) {
            parse.sources.push_back(box.SourceRangeOf(entry));
        }
        for (const TextDiagnostic& diagnostic : report.Diagnostics()) {
            parse.marks.push_back(diagnostic.range);
        }
        model.Reset(std::move(parse));
    }

    // Declared before the model and so destroyed after it, which keeps the arrays behind the
    // parse's pointers alive for the model's whole life.
    MusicBox box;
    PianoRollModel model;
};

// The middle of a note is the point farthest from its neighbours, so rounding at an edge cannot
// decide a hit test.
double CentreX(const PianoRollModel::Note& note) {
    return note.rect.x + note.rect.width / 2;
}
double CentreY(const PianoRollModel::Note& note) {
    return note.rect.y + note.rect.height / 2;
}

TEST(PianoRollModelTest, NotesLieWhereTheyAreHeardAtTheZoomAndSpeed) {
    // C a quarter (375 ms), D an eighth (187 ms), a quarter rest, then E a quarter.
    Roll roll("4C8D4,E");
    const std::int32_t quarter = Notation::DigitMs(4);
    const std::int32_t eighth = Notation::DigitMs(8);
    // The comma is a rest and takes a number of its own, which makes E entry 4.
    ASSERT_EQ(roll.model.EntryCount(), 4u);
    struct Case {
        double speed;
        double pixelsPerSecond;
    };
    for (const Case c : {Case{1.0, 100.0}, Case{2.0, 100.0}, Case{0.5, 400.0}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " zoom " << c.pixelsPerSecond);
        roll.model.setSpeed(c.speed);
        roll.model.setPixelsPerSecond(c.pixelsPerSecond);
        // At speed 2.0 and zoom 100 this is 0.05, so a 375 ms quarter is drawn 18.75 pixels wide.
        const double px = c.pixelsPerSecond / 1000.0 / c.speed; // pixels per ms at speed 1.0
        const PianoRollModel::Note c4 = roll.model.NoteOf(1);
        const PianoRollModel::Note d = roll.model.NoteOf(2);
        const PianoRollModel::Note rest = roll.model.NoteOf(3);
        const PianoRollModel::Note e = roll.model.NoteOf(4);
        EXPECT_DOUBLE_EQ(c4.rect.x, 0.0);
        EXPECT_DOUBLE_EQ(c4.rect.width, quarter * px);
        EXPECT_DOUBLE_EQ(d.rect.x, quarter * px);
        EXPECT_DOUBLE_EQ(d.rect.width, eighth * px);
        EXPECT_TRUE(rest.rest);
        // The rest has no box to draw, yet its time still pushes E to the right.
        EXPECT_DOUBLE_EQ(rest.rect.width, 0.0);
        // Two quarters and an eighth come before E: 2 * 375 + 187 = 937 ms, or 46.85 pixels at
        // speed 2.0 and zoom 100.
        EXPECT_DOUBLE_EQ(e.rect.x, (2 * quarter + eighth) * px);
        EXPECT_DOUBLE_EQ(e.startMs, (2 * quarter + eighth) / c.speed);
        EXPECT_DOUBLE_EQ(roll.model.ContentWidth(), (3 * quarter + eighth) * px);
    }
    // Pitch runs upwards: one row per MIDI note, 127 at the top.
    roll.model.setRowHeight(6);
    EXPECT_EQ(roll.model.NoteOf(1).pitch, 48);
    // C is 48 and lies 79 rows below the top, at y = 474; D is two rows higher, at 462.
    EXPECT_DOUBLE_EQ(roll.model.NoteOf(1).rect.y, (127 - 48) * 6.0);
    EXPECT_DOUBLE_EQ(roll.model.NoteOf(2).rect.y, (127 - 50) * 6.0);
    EXPECT_DOUBLE_EQ(roll.model.ContentHeight(), 128 * 6.0);
    ASSERT_TRUE(roll.model.NotePitches());
    EXPECT_EQ(roll.model.NotePitches()->lowest, 48);
    EXPECT_EQ(roll.model.NotePitches()->highest, 52) << "the rest has no pitch";
}

TEST(PianoRollModelTest, APointOnANoteFindsItsTextAndNothingElseDoes) {
    //                  0123456789
    Roll roll("O4 4C# 8D,E");
    roll.model.setPixelsPerSecond(300);
    struct Case {
        std::size_t entry;
        SourceRange text;
    };
    // A range covers the letter and its sharp but not the length digit: "C#" is [4, 6) while its 4
    // sits at 3. Entry 3 is the rest and is tested separately below.
    for (const Case c : {Case{1, {4, 6}}, Case{2, {8, 9}}, Case{4, {10, 11}}}) {
        const PianoRollModel::Note note = roll.model.NoteOf(c.entry);
        EXPECT_EQ(roll.model.NoteAt(CentreX(note), CentreY(note)), c.entry);
        // The left and top edges belong to the note.
        EXPECT_EQ(roll.model.NoteAt(note.rect.x, note.rect.y), c.entry) << "its top-left corner";
        EXPECT_EQ(roll.model.TextOf(c.entry), c.text);
        // A row above or below it is empty.
        EXPECT_EQ(roll.model.NoteAt(CentreX(note), CentreY(note) - note.rect.height), std::nullopt);
        EXPECT_EQ(roll.model.NoteAt(CentreX(note), CentreY(note) + note.rect.height), std::nullopt);
    }
    const PianoRollModel::Note rest = roll.model.NoteOf(3);
    // Uses the rest's time, because its rectangle has no width to aim at.
    const double restX = roll.model.XOfMs(rest.startMs + rest.lengthMs / 2);
    for (std::int32_t pitch = 0; pitch <= 127; ++pitch) {
        // Tries the rest's moment in all 128 rows. Adding 1 keeps the point off the line that
        // YOfPitch returns.
        ASSERT_EQ(roll.model.NoteAt(restX, roll.model.YOfPitch(pitch) + 1), std::nullopt);
    }
    const PianoRollModel::Note last = roll.model.NoteOf(4);
    EXPECT_EQ(roll.model.NoteAt(roll.model.ContentWidth() + 1, CentreY(last)), std::nullopt);
    EXPECT_EQ(roll.model.NoteAt(-1, CentreY(roll.model.NoteOf(1))), std::nullopt);
}

TEST(PianoRollModelTest, ADragSelectsTheTextOfTheNotesItCrosses) {
    //                  0123456789
    Roll roll("4C D,E  F");
    roll.model.setPixelsPerSecond(100);
    // Turns a fraction of an entry's length into an x. It goes through time and not the rectangle,
    // so it works for the rest too.
    const auto x = [&](std::size_t entry, double part) {
        const PianoRollModel::Note note = roll.model.NoteOf(entry);
        return roll.model.XOfMs(note.startMs + note.lengthMs * part);
    };
    // From inside D to inside E gives D's first character to E's last, with the comma between them
    // included.
    EXPECT_EQ(roll.model.TextAcross(x(2, 0.5), x(4, 0.5)), (SourceRange{3, 6}));
    EXPECT_EQ(roll.model.TextAcross(x(4, 0.5), x(2, 0.5)), (SourceRange{3, 6})) << "backwards";
    // A drag of no width still selects the note under it, without its length digit.
    EXPECT_EQ(roll.model.TextAcross(x(1, 0.2), x(1, 0.2)), (SourceRange{1, 2})) << "a click";
    // Starting on the rest includes the comma at 4, and the range runs over the two spaces to the
    // end of F at 9.
    EXPECT_EQ(roll.model.TextAcross(x(3, 0.1), x(5, 0.9)), (SourceRange{4, 9}));
    // A drag that lies wholly before the melody selects nothing.
    EXPECT_EQ(roll.model.TextAcross(-50, -10), std::nullopt);
}

TEST(PianoRollModelTest, BarsFallEveryFourQuartersOfTheHeardTimeAtAnyTempo) {
    // Eight quarters: the ninth note starts on the third bar line (bar 2) at any speed.
    Roll roll("4CDEFGABCD");
    for (const int tempo :
         {TempoCurve::kMinTempo, 100, TempoCurve::kDefaultTempo, 200, TempoCurve::kMaxTempo}) {
        SCOPED_TRACE(tempo);
        const double speed = TempoCurve::TempoToSpeed(tempo);
        roll.model.setSpeed(speed);
        roll.model.setPixelsPerSecond(50);
        // Four quarters are 1500 ms, so at speed 1.0 and 50 pixels per second a bar is 75 pixels
        // wide. A faster tempo narrows it.
        const double bar = 4 * Notation::DigitMs(4) / speed * 50 / 1000;
        EXPECT_DOUBLE_EQ(roll.model.BarWidth(), bar);
        const std::vector<PianoRollModel::Bar> bars = roll.model.BarsInX(0.5 * bar, 3.5 * bar, 1.0);
        ASSERT_EQ(bars.size(), 3u);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].number, static_cast<std::int64_t>(i) + 1);
            EXPECT_DOUBLE_EQ(bars[i].x, bar * static_cast<double>(i + 1));
        }
        EXPECT_DOUBLE_EQ(roll.model.NoteOf(9).rect.x, bars[1].x);
    }
    // Zoomed far out the lines thin to every second, fourth ... bar, never closer than asked.
    roll.model.setSpeed(1.0);
    roll.model.setPixelsPerSecond(PianoRollModel::kMinPixelsPerSecond);
    const std::vector<PianoRollModel::Bar> thin = roll.model.BarsInX(0, 1000, 20);
    ASSERT_GE(thin.size(), 2u);
    // The distance must hold in pixels, so the number of bars between lines follows from the zoom.
    EXPECT_GE(thin[1].x - thin[0].x, 20.0);
    EXPECT_EQ(thin[1].number % 2, 0);
}

TEST(PianoRollModelTest, NotesOutsideTheMidiRangeLieOnTheEdgeRowMarked) {
    // ">" and "<" are not clamped: eight up from octave 4 is octave 12, C there is 144;
    // fourteen down from it is octave -2.
    Roll roll("C>>>>>>>>C<<<<<<<<<<<<<<C");
    roll.model.setRowHeight(4);
    const PianoRollModel::Note inside = roll.model.NoteOf(1);
    const PianoRollModel::Note above = roll.model.NoteOf(2);
    const PianoRollModel::Note below = roll.model.NoteOf(3);
    EXPECT_EQ(inside.edge, PianoRollModel::Edge::Inside);
    EXPECT_FALSE(inside.marked);
    // The true pitch is kept although the note is drawn elsewhere: 48 + 8 * 12 = 144, and fourteen
    // octaves down from there is 144 - 168 = -24.
    EXPECT_EQ(above.pitch, 144);
    EXPECT_EQ(above.edge, PianoRollModel::Edge::Above);
    EXPECT_DOUBLE_EQ(above.rect.y, 0.0);
    EXPECT_TRUE(above.marked);
    EXPECT_EQ(below.pitch, -24);
    EXPECT_EQ(below.edge, PianoRollModel::Edge::Below);
    // The lowest row starts 127 rows down, at y = 508, and holds notes below the range.
    EXPECT_DOUBLE_EQ(below.rect.y, 127 * 4.0);
    EXPECT_TRUE(below.marked);
    ASSERT_TRUE(roll.model.NotePitches());
    // The reported range is that of the rows used, so -24 and 144 appear as 0 and 127.
    EXPECT_EQ(roll.model.NotePitches()->lowest, 0);
    EXPECT_EQ(roll.model.NotePitches()->highest, 127);
    // Still found where they are drawn.
    EXPECT_EQ(roll.model.NoteAt(CentreX(above), CentreY(above)), 2u);
    EXPECT_EQ(roll.model.NoteAt(CentreX(below), CentreY(below)), 3u);
}

TEST(PianoRollModelTest, OnlyNotesMadeFromTextADiagnosticPointsAtAreMarked) {
    // "x" is skipped text beside D, not part of it; "O" without a digit takes the "E" with
    // it and sets the lowest octave, so the F after it is off the keyboard.
    Roll roll("C x D OEF O4G");
    // The E is used up by the O before it and makes no entry, so F is entry 3 and G is entry 4.
    ASSERT_EQ(roll.model.EntryCount(), 4u);
    EXPECT_FALSE(roll.model.NoteOf(1).marked);
    EXPECT_FALSE(roll.model.NoteOf(2).marked);
    // F lands on 12 + 5 = 17, under the keyboard's first key at 21. O4 then brings G back into
    // range.
    EXPECT_TRUE(roll.model.NoteOf(3).marked);
    EXPECT_FALSE(roll.model.NoteOf(4).marked);
}

TEST(PianoRollModelTest, TheEntriesInAStripAreThoseOverlappingIt) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // Lengths repeat after nine entries and rests after seven, so the combined pattern repeats
        // only after 63 and strips meet many mixtures of wide, narrow and silent entries.
        text += std::string(1, "123456789"[i % 9]) + (i % 7 == 0 ? "," : "C");
    }
    Roll roll(text);
    roll.model.setPixelsPerSecond(37);
    const std::size_t count = roll.model.EntryCount();
    // Strips are wider than the stride, so they overlap, and they start before the melody and run
    // beyond its end.
    for (double x0 = -10; x0 < roll.model.ContentWidth() + 10; x0 += 13.7) {
        const double x1 = x0 + 29.3;
        // Finds the answer by checking the entries one by one, to compare with the model's own
        // search. A last of 0 can mean "none" because entry numbers begin at 1.
        std::size_t first = count + 1;
        std::size_t last = 0;
        for (std::size_t entry = 1; entry <= count; ++entry) {
            const PianoRollModel::Note note = roll.model.NoteOf(entry);
            const double left = roll.model.XOfMs(note.startMs);
            const double right = roll.model.XOfMs(note.startMs + note.lengthMs);
            // An entry that merely touches the strip's edge is outside it. Rests count, which is
            // why times are used here and not rectangles.
            if (right > x0 && left < x1) {
                first = std::min(first, entry);
                last = entry;
            }
        }
        const PianoRollModel::Span span = roll.model.EntriesInX(x0, x1);
        if (last == 0) {
            EXPECT_TRUE(span.empty()) << x0;
        } else {
            EXPECT_EQ(span.first, first) << x0;
            EXPECT_EQ(span.last, last) << x0;
        }
    }
}

TEST(PianoRollModelTest, EditsAfterTheParseMoveTheTextAndMarkTheNotesTheyTouch) {
    //                  0123456789
    Roll roll("4C D E F G");
    // "8" typed in front of D, E's letter replaced by "E-", then the first "4" deleted.
    roll.model.TextReplaced(3, 0, 1); // 4C 8D E F G
    // Offsets refer to the text as the earlier edits left it: E was at 5 in the parsed text and is
    // at 6 after the 8 went in. The arguments are offset, removed length and inserted length.
    roll.model.TextReplaced(6, 1, 2); // 4C 8D E- F G
    roll.model.TextReplaced(0, 1, 0); // C 8D E- F G
    EXPECT_EQ(roll.model.TextOf(1), (SourceRange{0, 1}));
    EXPECT_EQ(roll.model.TextOf(2), (SourceRange{3, 4}));
    // E began at [5, 6), moved to [6, 7), grew to [6, 8) with the replacement, and moved back by
    // one when the first 4 was deleted.
    EXPECT_EQ(roll.model.TextOf(3), (SourceRange{5, 7})) << "what replaced its text";
    EXPECT_EQ(roll.model.TextOf(4), (SourceRange{8, 9}));
    EXPECT_EQ(roll.model.TextOf(5), (SourceRange{10, 11}));
    EXPECT_FALSE(roll.model.NoteOf(1).edited) << "the edit was before it";
    EXPECT_FALSE(roll.model.NoteOf(2).edited) << "the edit was before it";
    EXPECT_TRUE(roll.model.NoteOf(3).edited);
    EXPECT_FALSE(roll.model.NoteOf(4).edited);
    // The caret in the text as it is now: on a note's text, or after it up to the next.
    struct Case {
        std::size_t caret;
        std::optional<std::size_t> entry;
    };
    // Caret 4 is in the gap after D and still gives D. Caret 40 is far beyond the end and gives
    // the last note.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{5, 3},
                         Case{8, 4}, Case{9, 4}, Case{10, 5}, Case{40, 5}}) {
        EXPECT_EQ(roll.model.EntryAtText(c.caret), c.entry) << c.caret;
    }
    // The drawing is the parse's until the next: nothing moved in time.
    EXPECT_DOUBLE_EQ(roll.model.NoteOf(4).startMs, 3 * Notation::DigitMs(4));
    // A letter typed into the middle of a note's text changes that note.
    roll.model.TextReplaced(9, 0, 1); // right after F's text [8, 9): F stays as it was
    EXPECT_FALSE(roll.model.NoteOf(4).edited);
    // C# covers [1, 3), so an insertion at 2 falls inside it. The range grows to [1, 4) and the
    // note counts as edited, unlike the insertion at F's end above.
    Roll sharp("4C# D");
    sharp.model.TextReplaced(2, 0, 1);
    EXPECT_TRUE(sharp.model.NoteOf(1).edited);
    EXPECT_EQ(sharp.model.TextOf(1), (SourceRange{1, 4}));
}

TEST(PianoRollModelTest, TooManyEditsBeforeTheNextParseStopTheTextBeingFollowed) {
    Roll roll("C D E");
    for (std::size_t i = 0; i < PianoRollModel::kMaxPendingEdits; ++i) {
        roll.model.TextReplaced(0, 0, 1);
    }
    EXPECT_TRUE(roll.model.textKnown());
    // Each insertion at the front moved C by one, so its offset equals the number of edits
    // followed so far.
    EXPECT_EQ(roll.model.TextOf(1), (SourceRange{1024, 1025}));
    // One edit over the limit makes the model give up on text positions altogether and drop its
    // list, instead of returning ranges that are out of date.
    roll.model.TextReplaced(0, 0, 1);
    EXPECT_FALSE(roll.model.textKnown());
    EXPECT_EQ(roll.model.TextOf(1), SourceRange{});
    EXPECT_EQ(roll.model.EntryAtText(2000), std::nullopt);
    EXPECT_EQ(roll.model.pendingEdits(), 0u);
    // The notes are still drawn and found.
    const PianoRollModel::Note note = roll.model.NoteOf(2);
    EXPECT_EQ(roll.model.NoteAt(CentreX(note), CentreY(note)), 2u);
}

TEST(PianoRollModelTest, EntriesMadeElsewhereAreTakenAtTheViewsZoomAndSpeed) {
    Roll built("4C D");
    Roll shown("E");
    shown.model.setSpeed(2.0);
    shown.model.setPixelsPerSecond(400);
    shown.model.TextReplaced(0, 0, 1);
    // The entries and their text ranges come from the other model, while speed and zoom stay as
    // set here. The pending edit belonged to the old text and is dropped, so D is at [3, 4) and
    // not one further on.
    shown.model.TakeEntriesFrom(built.model);
    EXPECT_EQ(shown.model.EntryCount(), 2u);
    EXPECT_EQ(shown.model.pendingEdits(), 0u);
    EXPECT_EQ(shown.model.TextOf(2), (SourceRange{3, 4}));
    // 375 ms at speed 2.0 is 187.5 ms, and at 0.4 pixels per ms that is x = 75.
    EXPECT_DOUBLE_EQ(shown.model.NoteOf(2).rect.x, Notation::DigitMs(4) / 2.0 * 0.4);
    // The entries are moved out, which leaves the source model empty.
    EXPECT_EQ(built.model.EntryCount(), 0u);
}

TEST(PianoRollModelTest, AnEmptyParseHasNothingToFind) {
    // None of these letters is a note, so the parse succeeds with no entries and lookups have to
    // answer with nothing.
    Roll roll("xyz");
    EXPECT_EQ(roll.model.EntryCount(), 0u);
    EXPECT_DOUBLE_EQ(roll.model.ContentWidth(), 0.0);
    EXPECT_TRUE(roll.model.EntriesInX(0, 100).empty());
    EXPECT_EQ(roll.model.NotePitches(), std::nullopt);
    EXPECT_EQ(roll.model.NoteAt(1, 1), std::nullopt);
    EXPECT_EQ(roll.model.EntryAtText(1), std::nullopt);
    EXPECT_EQ(roll.model.TextAcross(0, 100), std::nullopt);
    PianoRollModel model;
    // A default Parse with no box behind it must be accepted as well.
    model.Reset({});
    EXPECT_EQ(model.EntryCount(), 0u);
}

} // namespace
} // namespace korrin
