#include "smf/ImportDialogRules.h"

#include "smf/TrackNameDecoder.h"

#include <array>
#include <charconv>

namespace korrin {
namespace {

template <typename DecodeName>
std::string BuildLabel(const ZanMidiTrackClass& track, std::size_t index, DecodeName decode) {
    std::string label = std::to_string(index);
    for (const ZanMidiEventClass& event : track.mEvent) {
        if (event.Kind() == MidiEventKind::Meta && event.mMeta() == MidiBytes::kTrackNameType) {
            label += ": ";
            label += decode(event.mData());
        }
    }
    return label;
}

} // namespace

std::string TrackLabelBytes(const ZanMidiTrackClass& track, std::size_t index) {
    return BuildLabel(track, index, [](std::string_view name) { return name; });
}

std::string TrackLabel(const ZanMidiTrackClass& track, std::size_t index) {
    return BuildLabel(track, index, [](std::string_view name) { return DecodeTrackName(name); });
}

std::size_t DefaultTrackIndex(std::size_t trackCount) {
    return trackCount > 1 ? 1 : 0;
}

std::string FormatBpm(double bpm) {
    // Fixed notation of a double needs at most 309 integer digits plus the shortest fraction.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), bpm, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::string ImportResultText(std::string_view music, std::string_view bpm,
                             std::string_view program) {
    std::string text;
    text.reserve(music.size() + bpm.size() + program.size() + 2 * kImportResultSeparator.size());
    text.append(music).append(kImportResultSeparator).append(bpm);
    text.append(kImportResultSeparator).append(program);
    return text;
}

} // namespace korrin
