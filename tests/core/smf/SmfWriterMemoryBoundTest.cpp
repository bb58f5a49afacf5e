// Peak memory of streaming a melody from a long music string: the text, the parser's prepared
// copy of it and a bounded buffer, within 10 bytes per input byte, however many notes. Each
// case runs in a child process that reports how far its own peak resident size rose, so that
// whatever the test binary held when it forked does not count.
#include "ChildPeakGrowth.h"
#include "smf/SmfWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

using test::kMiB;
constexpr std::size_t kInputBytes = 8 * kMiB;
constexpr std::size_t kFixedOverhead = test::kPeakMeasureOverhead;

// Builds the text and writes its file (to nowhere) in a child; how far its peak rose.
std::size_t ChildPeakGrowth(const std::function<std::string()>& makeText) {
    return test::ChildPeakGrowth([&] {
        const std::string text = makeText();
        const SmfWriter::Measured measured = SmfWriter::MeasureMelody(text, 100.0, 1, "t");
        std::uint64_t written = 0;
        SmfWriter::StreamMelody(text, 100.0, 1, "t", measured,
                                [&](std::string_view piece) { written += piece.size(); });
        return written == measured.bytes;
    });
}

std::string Repeated(std::string_view prefix, std::string_view unit) {
    std::string text(prefix);
    text.reserve(kInputBytes);
    while (text.size() + unit.size() <= kInputBytes) {
        text += unit;
    }
    return text;
}

struct BoundCase {
    const char* what;
    std::function<std::string()> make;
};

class SmfWriterMemoryBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SmfWriterMemoryBoundTest, PeakStaysWithin10BytesPerInputByte) {
#ifdef KORRIN_SANITIZED
    GTEST_SKIP() << "sanitizer shadow memory makes resident sizes meaningless";
#else
    const std::size_t baseline = ChildPeakGrowth([] { return std::string("O4C"); });
    const std::size_t peak = ChildPeakGrowth(GetParam().make);
    EXPECT_LE(peak - std::min(peak, baseline), 10 * kInputBytes + kFixedOverhead)
        << GetParam().what;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    LongStrings, SmfWriterMemoryBoundTest,
    ::testing::Values(BoundCase{"notes of no length", [] { return Repeated("[[[[[[[[[[[[", "C"); }},
                      BoundCase{"scales", [] { return Repeated("", "4CDEFGAB"); }},
                      BoundCase{"rests", [] { return Repeated("9", ","); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace korrin
