// Track labels, the default track, BPM text, the import result text and track-name decoding.
#include "smf/ImportDialogRules.h"

#include "SmfExamples.h"
#include "smf/KestoMusicConverter.h"
#include "smf/ReadWholeFile.h"
#include "smf/TrackNameDecoder.h"
#include "smf/ZanMidiClass.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korrin {
namespace {

using test::Bytes;
using test::SmfBuilder;
using test::TrackEvents;

// Checks the text rules around importing a Standard MIDI File: labelling and preselecting tracks,
// turning raw name bytes into UTF-8, printing a tempo, and packing music, tempo and program into
// one string and splitting it again. Label tests build their bytes in memory with SmfBuilder and
// parse them with ZanMidiClass. One test runs the whole chain, from parsed file through conversion
// to the packed string. The file-reading tests work on a temporary directory that their fixture
// creates before and deletes after each of them.
ZanMidiClass ThreeTracks() {
    // The three tracks cover zero, one and two name events. The first holds only a tempo, 0x07A120
    // = 500000 microseconds per quarter note, which is 120 BPM.
    return ZanMidiClass(SmfBuilder()
                            .header(1, 480, 3)
                            .track(TrackEvents().meta(0, 0x51, {0x07, 0xA1, 0x20}).end())
                            .track(TrackEvents().name("Piano").at(0, {0x90, 60, 100}).end())
                            .track(TrackEvents()
                                       .name("A")
                                       .meta(0, 0x01, {'x'}) // text events are not names
                                       .name("B")
                                       .end())
                            .bytes());
}

TEST(TrackLabelTest, IndexThenEveryNameEventInOrder) {
    const ZanMidiClass file = ThreeTracks();
    // Asserted rather than expected, because the lines below index the vector and must not run
    // when tracks are lacking.
    ASSERT_EQ(file.mTrack.size(), 3u);
    // A track without a name gets the bare index, with no trailing colon.
    EXPECT_EQ(TrackLabel(file.mTrack[0], 0), "0");
    EXPECT_EQ(TrackLabel(file.mTrack[1], 1), "1: Piano");
    EXPECT_EQ(TrackLabel(file.mTrack[2], 2), "2: A: B");
    EXPECT_EQ(TrackLabelBytes(file.mTrack[2], 2), "2: A: B");
}

TEST(TrackLabelTest, EachNameIsDecodedOnItsOwn) {
    // "ピアノ" in Shift_JIS, then a UTF-8 name.
    const ZanMidiClass file(SmfBuilder()
                                .header(0, 480)
                                .track(TrackEvents()
                                           .meta(0, 0x03, {0x83, 0x73, 0x83, 0x41, 0x83, 0x6D})
                                           .name("\xC3\xA9t\xC3\xA9")
                                           .end())
                                .bytes());
    // Decoding the joined label in one go would fail here: the Shift_JIS part makes the whole
    // invalid as UTF-8, and read as Shift_JIS the bytes C3 A9 of "é" would turn into the
    // half-width katakana "ﾃｩ".
    EXPECT_EQ(TrackLabel(file.mTrack[0], 0), "0: ピアノ: été");
    // The byte variant joins the names untouched, so one label can mix two encodings and need not
    // be valid UTF-8.
    EXPECT_EQ(TrackLabelBytes(file.mTrack[0], 0), "0: \x83\x73\x83\x41\x83\x6D: \xC3\xA9t\xC3\xA9");
}

struct DecodeCase {
    const char* what;
    // A std::string rather than a C string, so that a case can hold a NUL byte.
    std::string bytes;
    std::string text;
};

class DecodeTrackNameTest : public ::testing::TestWithParam<DecodeCase> {};

// The encodings are tried in order and the first that accepts the whole name wins. Order matters:
// the UTF-8 bytes of "é" would also pass as Shift_JIS. Latin-1 comes last since it gives every
// byte a character, as with "surrogate", where ED A0 80 becomes three separate characters.
TEST_P(DecodeTrackNameTest, Utf8ElseShiftJisElseLatin1) {
    const std::string decoded = DecodeTrackName(GetParam().bytes);
    EXPECT_EQ(decoded, GetParam().text);
    EXPECT_TRUE(IsValidUtf8(decoded));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DecodeTrackNameTest,
    ::testing::Values(DecodeCase{"ascii", "Piano", "Piano"}, DecodeCase{"empty", "", ""},
                      DecodeCase{"utf8", "ピアノ", "ピアノ"},
                      DecodeCase{"shift_jis", "\x83\x73\x83\x41\x83\x6D", "ピアノ"},
                      DecodeCase{"cp932 only", "\x87\x40", "①"},
                      DecodeCase{"half-width katakana", "\xB1", "ｱ"},
                      // A Shift_JIS lead byte with no second byte: neither UTF-8 nor Shift_JIS.
                      DecodeCase{"latin1", "caf\xE9", "caf\xC3\xA9"},
                      DecodeCase{"truncated shift_jis", "\x83", "\xC2\x83"},
                      DecodeCase{"overlong utf8 is katakana", "\xC0\xAF", "ﾀｯ"},
                      DecodeCase{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
                      DecodeCase{"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, and they
        // must be unique within the suite. "half-width katakana" becomes "half_width_katakana", so
        // a new case needs a description that still differs after this replacement.
        std::string name = info.param.what;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(DefaultTrackTest, SecondTrackWhenThereAreSeveral) {
    // With no tracks the result is still 0, which is then not a valid index.
    EXPECT_EQ(DefaultTrackIndex(0), 0u);
    EXPECT_EQ(DefaultTrackIndex(1), 0u);
    EXPECT_EQ(DefaultTrackIndex(2), 1u);
    EXPECT_EQ(DefaultTrackIndex(16), 1u);
}

TEST(FormatBpmTest, ShortestPlainDecimalThatReadsBack) {
    struct Case {
        double bpm;
        const char* text;
    };
    // 240000000 must not come out in exponent form. The last two tempos have no exact short
    // decimal and need many digits; 0xFFFFFF is the largest value a three-byte tempo event can
    // hold.
    const Case cases[] = {{120, "120"},
                          {240, "240"},
                          {100, "100"},
                          {240000000, "240000000"},
                          {60'000'000.0 / 428571, "140.00014000014"},
                          {60'000'000.0 / 0xFFFFFF, "3.576278899686271"}};
    for (const Case& c : cases) {
        const std::string text = FormatBpm(c.bpm);
        EXPECT_EQ(text, c.text);
        // Starting from 0 makes a failed parse show up as a mismatch, since no case has a tempo of
        // 0.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Exact comparison is intended: the text must give back the identical double, not a close
        // one.
        EXPECT_EQ(back, c.bpm) << text;
    }
}

TEST(ImportResultTextTest, FieldsJoinedByFiveAtSigns) {
    EXPECT_EQ(ImportResultText("4O3C8D 4E1G4G", "120", "5"), "4O3C8D 4E1G4G@@@@@120@@@@@5");
    // Empty fields keep their separators, so the position of the tempo stays fixed.
    EXPECT_EQ(ImportResultText("", "120", ""), "@@@@@120@@@@@");
    EXPECT_EQ(ImportResultText("", "", ""), kNothingImported);
}

TEST(DecodeImportResultTextTest, SplitsAtEverySeparator) {
    struct Case {
        const char* text;
        const char* music;
        const char* bpm;
        const char* program;
    };
    // One separator is enough for a result, and missing fields come back empty. Text after a third
    // separator is dropped. In a run of six at signs the first five separate and the sixth belongs
    // to the next field, hence "@1". The tempo is not checked for being a number, as "x" shows.
    const Case cases[] = {{"8C4D@@@@@120@@@@@", "8C4D", "120", ""},
                          {"C@@@@@144@@@@@5", "C", "144", "5"},
                          {"C@@@@@x@@@@@", "C", "x", ""},
                          {"@@@@@120@@@@@", "", "120", ""},
                          {"C@@@@@144", "C", "144", ""},
                          {"C@@@@@", "C", "", ""},
                          {"C@@@@@1@@@@@2@@@@@3", "C", "1", "2"},
                          {"C@@@@@@1@@@@@2", "C", "@1", "2"}};
    for (const Case& c : cases) {
        const auto fields = DecodeImportResultText(c.text);
        ASSERT_TRUE(fields.has_value()) << c.text;
        EXPECT_EQ(fields->music, c.music) << c.text;
        EXPECT_EQ(fields->bpm, c.bpm) << c.text;
        EXPECT_EQ(fields->program, c.program) << c.text;
    }
}

TEST(DecodeImportResultTextTest, NothingTakenOverOrNoSeparatorIsNoResult) {
    // Ten at signs are two separators around three empty fields, which counts as no result,
    // whereas a tempo alone is one. Four at signs do not form a separator.
    for (const char* text : {"@@@@@@@@@@", "", "8C4D", "C@@@@"}) {
        EXPECT_FALSE(DecodeImportResultText(text).has_value()) << text;
    }
}

TEST(DecodeImportResultTextTest, ReadsBackWhatTheBuilderJoins) {
    const std::string text = ImportResultText("4O3C8D 4E1G4G", "120", "5");
    const auto fields = DecodeImportResultText(text);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->music, "4O3C8D 4E1G4G");
    EXPECT_EQ(fields->bpm, "120");
    EXPECT_EQ(fields->program, "5");
}

// Loading the first conversion example and taking it over at once, as the dialog's OK does.
TEST(ImportResultTextTest, FirstExampleRightAfterLoading) {
    const ZanMidiClass file(test::FirstExampleFile());
    const auto r = KestoMusicConverter::Convert(file, DefaultTrackIndex(file.mTrack.size()), 0, 1);
    EXPECT_EQ(ImportResultText(r.music, FormatBpm(r.bpm), r.program),
              "4O3C8D 4E1G4G@@@@@120@@@@@5");
}

class ReadWholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test name go into the path so that tests of this fixture do not share a
        // directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("korrin-smf-test-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsEveryByte) {
    const Bytes bytes = SmfBuilder().header(0, 480).track({0x00, 0xFF, 0x2F, 0x00}).bytes();
    const auto path = dir_ / "a.mid";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    const WholeFile read = ReadWholeFile(path);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_EQ(ZanMidiClass(path).mTrack.size(), 1u);
}

TEST_F(ReadWholeFileTest, EmptyFileIsReadAndYieldsNoTracks) {
    const auto path = dir_ / "empty.mid";
    // Opening for output and closing at once leaves a file of zero bytes.
    std::ofstream(path).close();
    const WholeFile read = ReadWholeFile(path);
    EXPECT_EQ(read.error, "");
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_TRUE(ZanMidiClass(path).mTrack.empty());
}

TEST_F(ReadWholeFileTest, MissingFileAndDirectorySayWhy) {
    const WholeFile missing = ReadWholeFile(dir_ / "nope.mid");
    // Only the system's reason is searched for, so the rest of the message may change freely.
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;
    const WholeFile directory = ReadWholeFile(dir_);
    EXPECT_NE(directory.error.find("Is a directory"), std::string::npos) << directory.error;
    EXPECT_TRUE(directory.bytes.empty());
    // Constructing from an unreadable path does not throw; it leaves an object with no tracks and
    // a zero time division.
    const ZanMidiClass file(dir_);
    EXPECT_TRUE(file.mTrack.empty());
    EXPECT_EQ(file.mDeltatime, 0);
}

// The input limit at a small size: exactly the limit is read, one byte more is refused, and
// an endless device stops there.
TEST_F(ReadWholeFileTest, ReadsUpToTheLimitAndRefusesMore) {
    constexpr std::size_t kLimit = 4096;
    const auto path = dir_ / "big.mid";
    std::ofstream(path, std::ios::binary) << std::string(kLimit, 'M');
    const WholeFile exact = ReadWholeFile(path, kLimit);
    EXPECT_EQ(exact.error, "");
    EXPECT_FALSE(exact.tooLarge);
    EXPECT_EQ(exact.bytes, Bytes(kLimit, 'M'));

    // Appending brings the file to 4097 bytes, the smallest size that must be refused.
    std::ofstream(path, std::ios::binary | std::ios::app) << 'M';
    const WholeFile over = ReadWholeFile(path, kLimit);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_EQ(over.error, path.string() + " is larger than the 4096 bytes limit");
    // A refused file yields no bytes at all, not the first 4096.
    EXPECT_TRUE(over.bytes.empty());

    // This device never reports an end and its size says nothing about that, so the limit has to
    // hold while reading.
    const WholeFile endless = ReadWholeFile("/dev/zero", kLimit);
    EXPECT_TRUE(endless.tooLarge);
    EXPECT_EQ(endless.error, "/dev/zero is larger than the 4096 bytes limit");
    // A missing file is an error too, but the flag is set only for size, which lets callers tell
    // the two apart.
    EXPECT_FALSE(ReadWholeFile(dir_ / "nope.mid", kLimit).tooLarge);
}

} // namespace
} // namespace korrin
