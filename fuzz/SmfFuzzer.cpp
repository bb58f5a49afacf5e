// Any bytes as a MIDI file: read it, label every track, and convert every track with every
// channel and mapping factor. Crashes, sanitizer reports, hangs and broken invariants fail.
#include "music/MusicBox.h"
#include "smf/FaithfulConverter.h"
#include "smf/ImportDialogRules.h"
#include "smf/KestoMusicConverter.h"
#include "smf/TrackNameDecoder.h"
#include "smf/ZanMidiClass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using korrin::KestoMusicConverter;
using korrin::KestoMusicResult;

// Far below the real 16 MiB so each input stays fast; the limit logic is the same.
constexpr std::size_t kFuzzMusicLimit = 1 << 14;
constexpr double kMappings[] = {1.0, 2.0, 4.0};

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool IsMusicByte(char c) {
    return std::string_view("0123456789.O-CDEFGAB# ").find(c) != std::string_view::npos;
}

void CheckResult(const KestoMusicResult& r) {
    Require(r.music.size() <= kFuzzMusicLimit);
    for (const char c : r.music) {
        Require(IsMusicByte(c));
    }
    if (r.outcome != KestoMusicResult::Outcome::Converted) {
        Require(r.music.empty());
        return;
    }
    const std::string bpm = korrin::FormatBpm(r.bpm);
    double back = 0;
    const auto parsed = std::from_chars(bpm.data(), bpm.data() + bpm.size(), back);
    Require(parsed.ptr == bpm.data() + bpm.size() && back == r.bpm && r.bpm > 0);
}

bool IsFaithfulByte(char c) {
    return std::string_view("0123456789.[]O<>CDEFGAB#, ").find(c) != std::string_view::npos;
}

// The faithful string: its own alphabet, and when whole, exactly the rests the report counts
// and at least the notes it counts, as the editor's parser reads them.
void CheckFaithful(const korrin::FaithfulMusicResult& f) {
    const KestoMusicResult& r = f.result;
    Require(r.music.size() <= kFuzzMusicLimit && !r.includeZero);
    Require(std::all_of(r.music.begin(), r.music.end(), IsFaithfulByte));
    if (r.outcome != KestoMusicResult::Outcome::Converted) {
        Require(r.music.empty());
        return;
    }
    Require(std::isfinite(r.bpm) && r.bpm > 0);
    Require(f.report.largestOnsetRoundingMs >= 0 && std::isfinite(f.report.largestOnsetRoundingMs));
    if (r.cut) {
        return;
    }
    korrin::MusicBox box;
    box.ParseLine(r.music);
    const auto& velocity = box.Velocity();
    const auto rests =
        static_cast<std::size_t>(std::count(velocity.begin() + 1, velocity.end(), 0));
    Require(rests == f.report.restsWritten);
    Require(velocity.size() - 1 - rests >= f.report.notesWritten);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korrin::ZanMidiClass midi(std::vector<std::uint8_t>(data, data + size));
    std::size_t events = 0;
    for (std::size_t t = 0; t < midi.mTrack.size(); ++t) {
        const auto& track = midi.mTrack[t];
        events += track.mEvent.size();
        // The read-ahead count sized the array exactly: it reads events as the reader does.
        Require(track.mEvent.capacity() == track.mEvent.size());
        Require(korrin::IsValidUtf8(korrin::TrackLabel(track, t)));
        Require(korrin::TrackLabelBytes(track, t).size() <= size + 16);
        for (std::int32_t channel = 0; channel < 16; ++channel) {
            for (const double mapping : kMappings) {
                CheckResult(
                    KestoMusicConverter::Convert(midi, t, channel, mapping, kFuzzMusicLimit));
                // One mapping per input keeps the run short; the inputs take turns.
                if (mapping == kMappings[size % std::size(kMappings)]) {
                    CheckFaithful(korrin::FaithfulConverter::Convert(midi, t, channel, mapping,
                                                                     kFuzzMusicLimit));
                }
            }
        }
    }
    // Every event but a track's last consumes at least two bytes: memory follows input size.
    Require(events <= size / 2 + midi.mTrack.size());
    return 0;
}
