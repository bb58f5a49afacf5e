#include "smf/KeptNotes.h"

#include "music/MusicBox.h"
#include "smf/MidiBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korrin {
namespace {

// The editor's quarter note (length 4) at speed 1.0, in milliseconds.
constexpr double kQuarterMs = 375.0;
constexpr double kMsPerMinute = 60'000.0;
constexpr double kDefaultBpm = 120.0;
// The lengths of the notation, dotted or not, are whole multiples of a 384th of a whole note
// (1500 ms); the parser truncates them to whole milliseconds. Taken back to that grid, a long
// melody's onsets do not drift by the truncations.
constexpr double kLengthGridMs = 1500.0 / 384.0;

double ExactLengthMs(std::int32_t truncated) {
    const double ms = std::max(0, truncated);
    const double onGrid = std::ceil(ms / kLengthGridMs) * kLengthGridMs;
    return onGrid - ms < 1.0 ? onGrid : ms;
}

} // namespace

std::vector<ConvertedNote> KeptNotes::OfMusic(std::string_view music, double bpm) {
    const double usedBpm = bpm > 0.0 && std::isfinite(bpm) ? bpm : kDefaultBpm;
    const double scale = kMsPerMinute / usedBpm / kQuarterMs;
    std::vector<ConvertedNote> notes;
    double now = 0.0;
    MusicBox reader;
    reader.ScanLine(music, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        const double length = ExactLengthMs(duration) * scale;
        if (velocity > 0 && pitch >= 0 && pitch <= MidiBytes::kHighestDataValue) {
            notes.push_back({now, now + length, static_cast<std::uint8_t>(pitch)});
        }
        now += length;
    });
    return notes;
}

std::vector<ConvertedNote> KeptNotes::AsHeard(std::string_view music, double speed) {
    const double usedSpeed = speed > 0.0 && std::isfinite(speed) ? speed : 1.0;
    std::vector<ConvertedNote> notes;
    double now = 0.0;
    MusicBox reader;
    reader.ScanLine(music, [&](std::int32_t pitch, std::int32_t velocity, std::int32_t duration) {
        const double length = std::max(0, duration) / usedSpeed;
        if (velocity > 0 && pitch >= 0 && pitch <= MidiBytes::kHighestDataValue) {
            notes.push_back({now, now + length, static_cast<std::uint8_t>(pitch)});
        }
        now += length;
    });
    return notes;
}

std::vector<bool> KeptNotes::Match(const std::vector<OriginalNote>& original,
                                   const std::vector<ConvertedNote>& converted, int semitones) {
    std::vector<bool> kept(original.size(), false);
    // Per pitch, the original notes in onset order.
    std::array<std::vector<std::size_t>, MidiBytes::kHighestDataValue + 1> byPitch;
    for (std::size_t i = 0; i < original.size(); ++i) {
        byPitch[original[i].pitch].push_back(i);
    }
    for (auto& indexes : byPitch) {
        std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) {
            return original[a].onMs < original[b].onMs;
        });
    }
    // The widest tolerance of any note bounds the search around each converted onset.
    double widest = 0.0;
    for (const OriginalNote& note : original) {
        widest = std::max(widest, note.sixtyFourthMs);
    }
    // Per pitch, where the notes not taken yet begin: converted notes come in time order, so
    // notes stacked at one instant are passed over once, not once for every later note.
    std::array<std::size_t, MidiBytes::kHighestDataValue + 1> firstFree{};
    for (const ConvertedNote& note : converted) {
        const int meant = note.pitch + semitones;
        if (meant < 0 || meant > MidiBytes::kHighestDataValue) {
            continue;
        }
        const auto& candidates = byPitch[static_cast<std::size_t>(meant)];
        std::size_t& free = firstFree[static_cast<std::size_t>(meant)];
        while (free < candidates.size() && kept[candidates[free]]) {
            ++free;
        }
        auto at = std::lower_bound(
            candidates.begin() + static_cast<std::ptrdiff_t>(free), candidates.end(),
            note.onMs - widest,
            [&](std::size_t index, double ms) { return original[index].onMs < ms; });
        std::optional<std::size_t> best;
        double bestDistance = 0.0;
        for (; at != candidates.end() && original[*at].onMs <= note.onMs + widest; ++at) {
            const OriginalNote& candidate = original[*at];
            const double distance = std::abs(candidate.onMs - note.onMs);
            if (kept[*at] || distance > candidate.sixtyFourthMs) {
                continue;
            }
            if (!best || distance < bestDistance) {
                best = *at;
                bestDistance = distance;
            }
            if (candidate.onMs >= note.onMs) {
                // Later notes of this pitch lie farther away.
                break;
            }
        }
        if (best) {
            kept[*best] = true;
        }
    }
    return kept;
}

} // namespace korrin
