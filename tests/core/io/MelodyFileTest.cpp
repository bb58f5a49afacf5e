/*
 * Checks MelodyFile, which stores music text behind a single header line holding a format version,
 * a tempo, an instrument and optional extra keys. Encode builds those bytes and Write puts them in
 * a file; Read and Decode split them again into melody, header, warnings and a count of invalid
 * UTF-8. Input without the header is taken whole as music, odd header values are mended with a
 * warning, and an unknown version is refused. The fixture's WriteRaw and ReadRaw go around
 * MelodyFile, so each direction is checked against exact bytes.
 */
#include "io/MelodyFile.h"

#include "io/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace korrin {
namespace {

namespace fs = std::filesystem;

// Every Unicode scalar value but NUL, each as UTF-8: 1- to 4-byte sequences and all the
// control characters.
std::string AllCodePoints() {
    std::string text;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values, and their encoded form is invalid UTF-8, which would
        // spoil the round trip's expectation of zero invalid bytes.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example U+3042 becomes E3 81 82: the top 4 bits go into the lead byte and two
            // groups of 6 bits follow.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string MegabyteOfMusic() {
    std::string text;
    // Whole lines of 22 bytes are added until the size is reached, so the result is 45455 lines or
    // 1,000,010 bytes.
    while (text.size() < 1'000'000) {
        text += "O4 4CDEFGAB O5 8C#D-E\n";
    }
    return text;
}

class MelodyFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's folder.
        dir_ = fs::temp_directory_path() /
               ("korrin-melody-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path WriteRaw(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // Binary mode leaves line ends alone, and the unnamed stream is closed at the end of the
        // statement, so the bytes are in the file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadRaw(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

TEST_F(MelodyFileTest, WritesOneHeaderLineAndTheMusicAsItIs) {
    EXPECT_EQ(MelodyFile::Encode({"O4 CDE", 90, 41}),
              "#korrinmusic 1 tempo=90 instrument=41\nO4 CDE");
    // Extra pairs follow the two fixed keys in the order given, and the value is written as it
    // stands, with no further escaping of the percent sign.
    EXPECT_EQ(MelodyFile::Encode({"C", 90, 41}, {{"source", "a%20b"}, {"x", "1"}}),
              "#korrinmusic 1 tempo=90 instrument=41 source=a%20b x=1\nC");
}

TEST_F(MelodyFileTest, MusicSurvivesARoundTripByteForByte) {
    struct Case {
        const char* name;
        std::string music;
        int tempo;
        int instrument;
    };
    // The last two cases hold music that itself begins with a header. Only the first line of the
    // file may be taken as one, so the music's own must come back as text, even where it names a
    // version that would be refused.
    const Case cases[] = {
        {"every code point", AllCodePoints(), 130, 1},
        {"Japanese", "ドレミ　ファソ「ラシ」\n4O4CDEF", 1, 128},
        {"CR LF line ends", "O4 CDE\r\nFGA\r\n", 255, 41},
        {"lone CR line ends", "O4 CDE\rFGA\r", 77, 2},
        {"a megabyte", MegabyteOfMusic(), 130, 1},
        {"empty", "", 130, 1},
        {"only a line end", "\n", 130, 1},
        {"a header of its own", "#korrinmusic 2 tempo=5 instrument=9\nC", 100, 20},
        {"a CR LF header of its own", "#korrinmusic 1 tempo=5\r\n#korrinmusic 3\n", 100, 20},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / "tune.kmus";
        // The path is the same for each case, so from the second one on Write replaces an existing
        // file.
        MelodyFile::Write(path, {c.music, c.tempo, c.instrument});
        const std::string header = "#korrinmusic 1 tempo=" + std::to_string(c.tempo) +
                                   " instrument=" + std::to_string(c.instrument) + "\n";
        // Compared inside EXPECT_TRUE so that a mismatch does not print the text, which is about
        // 4.4 MB for the case with every code point.
        EXPECT_TRUE(ReadRaw(path) == header + c.music) << c.name;
        const MelodyFile::Contents read = MelodyFile::Read(path);
        EXPECT_TRUE(read.melody.music == c.music) << c.name;
        EXPECT_TRUE(read.isMelodyFile) << c.name;
        EXPECT_EQ(read.melody.tempo, c.tempo) << c.name;
        EXPECT_EQ(read.melody.instrument, c.instrument) << c.name;
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(read.warnings.empty()) << c.name << ": " << read.warnings.front();
        EXPECT_EQ(read.invalidUtf8Bytes, 0u) << c.name;
    }
}

TEST_F(MelodyFileTest, MissingOrOutOfRangeValuesAreWrittenAsDefaultsOrBounds) {
    struct Case {
        Melody melody;
        const char* header;
    };
    // A missing tempo becomes 130 and a missing instrument 1. Values out of range go to the
    // nearest bound, 1 to 255 for tempo and 1 to 128 for instrument, so 0 and 129 are written as 1
    // and 128.
    const Case cases[] = {
        {{"", std::nullopt, std::nullopt}, "#korrinmusic 1 tempo=130 instrument=1\n"},
        {{"", 0, 129}, "#korrinmusic 1 tempo=1 instrument=128\n"},
        {{"", 256, -3}, "#korrinmusic 1 tempo=255 instrument=1\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MelodyFile::Encode(c.melody), c.header);
    }
}

TEST_F(MelodyFileTest, RefusesHeaderPairsThatWouldBreakTheLine) {
    // A blank or an equals sign in a key would change how the pair is split, and a line end in a
    // value would close the header early and push the rest into the music. The names tempo and
    // instrument are refused because the header already carries them.
    const MelodyFile::ExtraKeys refused[] = {
        {{"", "x"}},     {{"a b", "x"}}, {{"a=b", "x"}},   {{"a", ""}},           {{"a", "x y"}},
        {{"a", "x\ny"}}, {{"a", "x\r"}}, {{"tempo", "5"}}, {{"instrument", "5"}},
    };
    for (const MelodyFile::ExtraKeys& keys : refused) {
        EXPECT_THROW(MelodyFile::Encode({"C", 1, 1}, keys), std::invalid_argument)
            << keys.front().first << "=" << keys.front().second;
    }
}

// Any file that does not start with the header is music from its first byte to its last.
TEST_F(MelodyFileTest, OtherFilesAreReadWholeAsMusic) {
    // The match is exact: case matters, a blank must follow the word, and even a byte order mark
    // in front makes the whole file music. The file name plays no part, as the .kmus entries show.
    const std::pair<const char*, std::string> files[] = {
        {"tune.txt", "O4 4CDEF\nGAB\n"},
        {"tune.mml", "#korrinmusic\n4CDEF"},         // no blank after the word
        {"lead.kmus", " #korrinmusic 1 tempo=5\nC"}, // not at the very start
        {"upper.kmus", "#KORRINMUSIC 1 tempo=5\nC"},
        {"empty.txt", ""},
        {"bom.txt", "\xEF\xBB\xBF#korrinmusic 1 tempo=5\nC"},
        {"nul.txt", std::string("C\0D", 3)},
    };
    for (const auto& [name, bytes] : files) {
        const MelodyFile::Contents read = MelodyFile::Read(WriteRaw(name, bytes));
        EXPECT_EQ(read.melody.music, bytes) << name;
        EXPECT_FALSE(read.isMelodyFile) << name;
        // No default is filled in here, unlike for a header that lacks the key, so a caller can
        // tell that the file said nothing about tempo.
        EXPECT_FALSE(read.melody.tempo.has_value()) << name;
        EXPECT_FALSE(read.melody.instrument.has_value()) << name;
        EXPECT_TRUE(read.warnings.empty()) << name;
    }
}

// Values that are missing or unusable have a defined outcome, with one warning each that
// names the file; keys a later version may add are passed over in silence.
TEST_F(MelodyFileTest, HeaderValuesFallBackToDefaultOrNearestBound) {
    struct Case {
        std::string bytes;
        std::string music;
        int tempo;
        int instrument;
        std::vector<std::string> warnings; // a part of each, in order
    };
    // Text that is no whole number gives the default, while a number out of range gives the
    // nearest bound, even one with 23 digits. Of a repeated key the first counts, so tempo=90
    // tempo=20 gives 90. One CR before the LF belongs to the line end; a second one stays in the
    // value, so '41\r' is no number and the instrument falls back to 1. A header without a line
    // end leaves the music empty.
    const Case cases[] = {
        {"#korrinmusic 1\nC", "C", 130, 1, {"no tempo", "no instrument"}},
        {"#korrinmusic 1 tempo=0 instrument=129\n",
         "",
         1,
         128,
         {"tempo 0 is outside 1-255; using 1", "instrument 129 is outside 1-128; using 128"}},
        {"#korrinmusic 1 tempo=256 instrument=0\n",
         "",
         255,
         1,
         {"tempo 256 is outside", "instrument 0 is outside"}},
        {"#korrinmusic 1 tempo=-5 instrument=99999999999999999999999\n",
         "",
         1,
         128,
         {"using 1", "using 128"}},
        {"#korrinmusic 1 tempo=abc instrument=12x\n",
         "",
         130,
         1,
         {"tempo 'abc' is no whole number; using 130", "instrument '12x' is no whole number"}},
        {"#korrinmusic 1 tempo= instrument=1.5\n", "", 130, 1, {"tempo ''", "instrument '1.5'"}},
        {"#korrinmusic 1 tempo=1 instrument=128\n", "", 1, 128, {}},
        {"#korrinmusic 1 tempo=+255 instrument=001\n", "", 255, 1, {}},
        {"#korrinmusic 1 colour=blue tempo=90 a=b=c instrument=41 flag =x\nC", "C", 90, 41, {}},
        {"#korrinmusic 1 instrument=41  tempo=90 \nC", "C", 90, 41, {}},
        {"#korrinmusic 1 tempo=90 tempo=20 instrument=41\n", "", 90, 41, {}},
        {"#korrinmusic 1 tempo=90 instrument=41\r\nC\r\nD", "C\r\nD", 90, 41, {}},
        {"#korrinmusic 1 tempo=90 instrument=41\r\r\nC", "C", 90, 1, {"instrument '41\r'"}},
        {"#korrinmusic 1 tempo=90 instrument=41", "", 90, 41, {}},
        {"#korrinmusic 01 tempo=90 instrument=41\n\n", "\n", 90, 41, {}},
    };
    for (const Case& c : cases) {
        const fs::path path = WriteRaw("odd.kmus", c.bytes);
        const MelodyFile::Contents read = MelodyFile::Read(path);
        EXPECT_TRUE(read.isMelodyFile) << c.bytes;
        EXPECT_EQ(read.melody.music, c.music) << c.bytes;
        EXPECT_EQ(read.melody.tempo, c.tempo) << c.bytes;
        EXPECT_EQ(read.melody.instrument, c.instrument) << c.bytes;
        // Has to be an ASSERT, as the loop below indexes read.warnings by the expected count.
        ASSERT_EQ(read.warnings.size(), c.warnings.size()) << c.bytes;
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_NE(read.warnings[i].find(c.warnings[i]), std::string::npos) << read.warnings[i];
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the warning begins with the path.
            EXPECT_EQ(read.warnings[i].rfind(path.string(), 0), 0u) << read.warnings[i];
        }
    }
    const MelodyFile::Contents unknown =
        MelodyFile::Decode("#korrinmusic 1 colour=blue tempo=9 instrument=2\n", "x");
    // An unknown key causes no warning, but its value is still available in the header map.
    EXPECT_EQ(unknown.header.at("colour"), "blue");
}

// A later format may mean anything: it is refused rather than guessed at.
TEST_F(MelodyFileTest, RefusesVersionsItDoesNotKnow) {
    // A whole number above 1 is reported as newer, even when it has too many digits for an integer
    // type. Zero, words, 1.1 and the empty text between two blanks are unknown versions instead.
    const std::pair<const char*, const char*> cases[] = {
        {"#korrinmusic 2 tempo=130 instrument=1\nC", "version 2, newer"},
        {"#korrinmusic 10\n", "version 10, newer"},
        {"#korrinmusic 99999999999999999999999 tempo=1\n", "newer"},
        {"#korrinmusic 0 tempo=130 instrument=1\n", "unknown format version '0'"},
        {"#korrinmusic x tempo=130 instrument=1\n", "unknown format version 'x'"},
        {"#korrinmusic  tempo=130 instrument=1\n", "unknown format version ''"},
        {"#korrinmusic 1.1 tempo=130\n", "unknown format version '1.1'"},
    };
    for (const auto& [bytes, reason] : cases) {
        const fs::path path = WriteRaw("future.kmus", bytes);
        try {
            MelodyFile::Read(path);
            ADD_FAILURE() << "read " << bytes;
        } catch (const FileReadError& e) {
            // The kind sets a version refusal apart from an unreadable or oversized file, which
            // have kinds of their own.
            EXPECT_EQ(e.kind(), FileReadError::Kind::UnsupportedVersion) << bytes;
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

// The bytes are handed over untouched; how many are not UTF-8, and where the first one is, is
// reported so the caller can say so.
TEST_F(MelodyFileTest, InvalidUtf8IsCountedAndKept) {
    struct Case {
        std::string bytes;
        std::size_t invalid;
        std::size_t first;
    };
    // Every byte of a bad sequence counts, so a surrogate's three bytes give 3. Offsets are in
    // bytes: in the mixed case the first character fills 0 to 2, the stray 80 sits at 3, and FE at
    // 7 is the second invalid one. With a header in front, counting starts after it, hence offset
    // 2 for the byte behind CD. Where nothing is invalid, the offset is 0 as well, so it means
    // something only together with the count.
    const Case cases[] = {
        {"abc\xFF", 1, 3},
        {"\xE3\x81", 2, 0}, // a sequence cut short at the end
        {"\xE3\x81"
         "C\xE3\x81\x82",
         2, 0},
        {"\xC0\xAF\xC1\xBF", 4, 0}, // overlong forms
        {"\xE0\x9F\xBF", 3, 0},
        {"\xF0\x8F\xBF\xBF", 4, 0},
        {"\xED\xA0\x80", 3, 0},     // a surrogate
        {"\xF4\x90\x80\x80", 4, 0}, // past U+10FFFF
        {"\xF5\x80\x80\x80", 4, 0},
        {"ド\x80レ\xFE", 2, 3},
        {"\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xED\x9F\xBF\xC2\x80", 0, 0}, // the edges that are valid
        {"#korrinmusic 1 tempo=1 instrument=1\nCD\xFF\xFF", 2, 2},  // counted in the music
    };
    for (const Case& c : cases) {
        const MelodyFile::Contents read = MelodyFile::Read(WriteRaw("bytes.txt", c.bytes));
        EXPECT_EQ(read.invalidUtf8Bytes, c.invalid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(read.firstInvalidUtf8Offset, c.first) << testing::PrintToString(c.bytes);
        // With a header the music is only the tail of the file; without one it must equal all of
        // it.
        EXPECT_TRUE(read.isMelodyFile ? c.bytes.ends_with(read.melody.music)
                                      : read.melody.music == c.bytes);
    }
}

TEST_F(MelodyFileTest, ReadFailuresNameTheFileAndTheReason) {
    struct Case {
        fs::path path;
        std::size_t limit;
        FileReadError::Kind kind;
        const char* reason;
    };
    fs::create_directory(dir_ / "folder");
    const fs::path huge = dir_ / "huge.kmus";
    { std::ofstream(huge) << ""; }
    // Growing the file by size alone avoids writing 256 MiB of data just to go one byte over the
    // limit.
    fs::resize_file(huge, kInputLimitBytes + 1); // sparse: refused by its size alone
    // The limit covers the whole file, header included: 15 header bytes and 86 of music make 101,
    // one more than the 100 allowed.
    const Case cases[] = {
        {dir_ / "missing.kmus", kInputLimitBytes, FileReadError::Kind::Failed,
         "No such file or directory"},
        {dir_ / "folder", kInputLimitBytes, FileReadError::Kind::Failed, "Is a directory"},
        {huge, kInputLimitBytes, FileReadError::Kind::TooLarge, "larger than the 256 MiB limit"},
        {WriteRaw("over.kmus", "#korrinmusic 1\n" + std::string(86, 'C')), 100,
         FileReadError::Kind::TooLarge, "larger than the 100 bytes limit"},
    };
    for (const Case& c : cases) {
        try {
            MelodyFile::Read(c.path, c.limit);
            ADD_FAILURE() << "read " << c.path;
        } catch (const FileReadError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The other side of that boundary: 15 + 85 is exactly 100 bytes, which is still read.
    const fs::path full = WriteRaw("full.kmus", "#korrinmusic 1\n" + std::string(85, 'C'));
    EXPECT_EQ(MelodyFile::Read(full, 100).melody.music.size(), 85u);
}

TEST_F(MelodyFileTest, WriteIsAtomicAndRefusesWhatAtomicFileRefuses) {
    const fs::path path = WriteRaw("keep.kmus", "old");
    // The same read-only refusal that AtomicFile gives is expected to reach the caller of
    // MelodyFile::Write as a FileWriteError.
    fs::permissions(path, fs::perms(0444));
    EXPECT_THROW(MelodyFile::Write(path, {"C", 1, 1}), FileWriteError);
    // Read past MelodyFile, so the check sees the bytes on disk and not a decoded form of them.
    EXPECT_EQ(ReadRaw(path), "old");
    // A missing parent folder is an error; Write is not expected to create it.
    EXPECT_THROW(MelodyFile::Write(dir_ / "missing" / "x.kmus", {"C", 1, 1}), FileWriteError);
}

} // namespace
} // namespace korrin
