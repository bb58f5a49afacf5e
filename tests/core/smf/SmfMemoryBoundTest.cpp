// Peak memory of reading and converting hostile files stays within 32 bytes per input byte
// plus 16 MiB (the longest music string). Each case runs in a child process that reports how
// far its own peak resident size rose, so that whatever the test binary held when it forked
// does not count.
#include "ChildPeakGrowth.h"
#include "SmfBuilder.h"
#include "smf/FaithfulConverter.h"
#include "smf/ImportDialogRules.h"
#include "smf/KestoMusicConverter.h"
#include "smf/ZanMidiClass.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace korrin {
namespace {

using test::Bytes;
using test::SmfBuilder;

using test::kMiB;
constexpr std::size_t kFixedOverhead = test::kPeakMeasureOverhead;

// Reads the file and does everything a user can ask for: every label, every track with every
// channel and mapping.
void ReadAndConvertEverything(const Bytes& bytes) {
    const ZanMidiClass midi(bytes);
    for (std::size_t t = 0; t < midi.mTrack.size(); ++t) {
        TrackLabel(midi.mTrack[t], t);
        for (std::int32_t channel = 0; channel < 16; ++channel) {
            for (const double mapping : {1.0, 2.0, 4.0}) {
                KestoMusicConverter::Convert(midi, t, channel, mapping);
            }
        }
    }
}

// How far the peak resident size of a child rises while it builds its input and runs `work`.
std::size_t ChildPeakGrowth(const std::function<Bytes()>& makeInput,
                            const std::function<void(const Bytes&)>& work) {
    return test::ChildPeakGrowth([&] {
        work(makeInput());
        return true;
    });
}

Bytes Track(std::uint32_t declaredLength, const Bytes& events) {
    Bytes chunk = {'M', 'T', 'r', 'k'};
    test::AppendBig(chunk, declaredLength, 4);
    chunk.insert(chunk.end(), events.begin(), events.end());
    return chunk;
}

// Two-byte events: a program change, then its data byte again and again by running status.
Bytes TwoByteEvents(std::size_t bytes) {
    Bytes events = {0x00, 0xC0, 0x05};
    while (events.size() < bytes) {
        events.insert(events.end(), {0x00, 0x05});
    }
    return events;
}

Bytes ManyTinyTracks(std::size_t bytes, std::uint32_t declaredLength) {
    Bytes file = SmfBuilder().header(1, 480, 0xFFFF).bytes();
    while (file.size() < bytes) {
        const Bytes track = Track(declaredLength, {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

struct BoundCase {
    const char* what;
    std::function<Bytes()> make;
};

class SmfMemoryBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SmfMemoryBoundTest, PeakStaysWithin32BytesPerInputBytePlus16MiB) {
#ifdef KORRIN_SANITIZED
    GTEST_SKIP() << "sanitizer shadow memory makes resident sizes meaningless";
#else
    const Bytes tiny = SmfBuilder().header(0, 480).track({0x00, 0x90, 0x3C, 0x64}).bytes();
    const std::size_t baseline = ChildPeakGrowth([&] { return tiny; }, ReadAndConvertEverything);
    const std::size_t peak = ChildPeakGrowth(GetParam().make, ReadAndConvertEverything);
    const std::size_t inputSize = GetParam().make().size();
    const std::size_t allowed = 32 * inputSize + 16 * kMiB + kFixedOverhead;
    EXPECT_LE(peak - std::min(peak, baseline), allowed)
        << GetParam().what << ": " << inputSize << " input bytes";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SmfMemoryBoundTest,
    ::testing::Values(
        BoundCase{
            "two-byte events, chunk length 0",
            [] { return SmfBuilder().header(0, 480).raw(Track(0, TwoByteEvents(kMiB))).bytes(); }},
        BoundCase{"two-byte events, chunk length 0xFFFFFFFF",
                  [] {
                      return SmfBuilder()
                          .header(0, 480)
                          .raw(Track(0xFFFFFFFF, TwoByteEvents(kMiB)))
                          .bytes();
                  }},
        BoundCase{"two-byte events, chunk length just too small",
                  [] {
                      const Bytes events = TwoByteEvents(kMiB);
                      const auto declared = static_cast<std::uint32_t>(events.size() - 64);
                      return SmfBuilder().header(0, 480).raw(Track(declared, events)).bytes();
                  }},
        BoundCase{"many tiny tracks", [] { return ManyTinyTracks(kMiB, 4); }},
        BoundCase{"many tiny tracks claiming 4 GiB each",
                  [] { return ManyTinyTracks(kMiB, 0xFFFFFFFF); }},
        BoundCase{"megabyte of 0xFF after the header",
                  [] { return SmfBuilder().header(0, 480).raw(Bytes(kMiB, 0xFF)).bytes(); }},
        BoundCase{"megabyte track name of half-width katakana",
                  [] {
                      return SmfBuilder()
                          .header(0, 480)
                          .track(test::TrackEvents()
                                     .meta(0, 0x03, Bytes(kMiB, 0xB1))
                                     .at(0, {0x90, 0x3C, 0x64})
                                     .at(480, {0x80, 0x3C, 0x00})
                                     .end())
                          .bytes();
                  }},
        BoundCase{"declared meta length 0x0FFFFFFF and 3 bytes",
                  [] {
                      return SmfBuilder()
                          .header(0, 480)
                          .track({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'})
                          .bytes();
                  }},
        BoundCase{"40 bytes asking for 67 million notes",
                  [] {
                      return SmfBuilder()
                          .header(0, 1)
                          .track({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0x00,
                                  0x00, 0xFF, 0x2F, 0x00})
                          .bytes();
                  }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A long melody: quarter notes of one pitch, each ended before the next, by running status.
Bytes LongMelody(std::size_t notes) {
    Bytes events = {0x00, 0x90, 0x3C, 0x64};
    for (std::size_t i = 1; i < notes; ++i) {
        events.insert(events.end(), {0x83, 0x60, 0x3C, 0x00, 0x00, 0x3C, 0x64});
    }
    events.insert(events.end(), {0x83, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    return SmfBuilder().header(0, 480).track(events).bytes();
}

// The faithful conversion's own working data stays a small part of what the reader holds for
// the same track: a quarter of its bytes per event (a note takes two events), plus the text.
TEST(FaithfulMemoryBoundTest, ConversionAddsAQuarterOfTheReaderAtMost) {
#ifdef KORRIN_SANITIZED
    GTEST_SKIP() << "sanitizer shadow memory makes resident sizes meaningless";
#else
    static constexpr std::size_t kNotes = 500'000;
    const auto makeInput = [] { return LongMelody(kNotes); };
    const std::size_t reading = ChildPeakGrowth(makeInput, [](const Bytes& bytes) {
        const ZanMidiClass midi(bytes);
        EXPECT_EQ(midi.mTrack.at(0).mEvent.size(), 2 * kNotes + 1);
    });
    const std::size_t converting = ChildPeakGrowth(makeInput, [](const Bytes& bytes) {
        const ZanMidiClass midi(bytes);
        const FaithfulMusicResult f = FaithfulConverter::Convert(midi, 0, 0, 1.0);
        EXPECT_EQ(f.report.notesWritten, kNotes);
        EXPECT_FALSE(f.result.cut);
    });
    const std::size_t events = 2 * kNotes + 1;
    const std::size_t text = kNotes * 2; // "C" per note and a blank per bar, with room
    const std::size_t allowed = sizeof(ZanMidiEventClass) / 4 * events + text + kFixedOverhead;
    EXPECT_LE(converting - std::min(converting, reading), allowed)
        << "reading alone: " << reading << " bytes";
#endif
}

} // namespace
} // namespace korrin
