/*
 * Holds the import dialog's text rules: track labels, the default track, and the packing of music,
 * BPM and program into one string and back. ImportResultText joins the three fields with a
 * separator and DecodeImportResultText splits them in the same order, so music and BPM must not
 * contain the separator themselves.
 */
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
            // Names are added for as many name events as the track has: track 2 with names A and B
            // becomes "2: A: B".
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
    // With two or more tracks the second is preselected; 0 is also the answer for no tracks, so it
    // is not proof that a track exists.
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

std::optional<ImportResultFields> DecodeImportResultText(std::string_view text) {
    if (text == kNothingImported || text.find(kImportResultSeparator) == std::string_view::npos) {
        return std::nullopt;
    }
    std::array<std::string_view, 3> fields{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = rest.find(kImportResultSeparator);
        // When no separator is left, the count is npos and the field takes the whole remainder.
        // Fields not reached stay empty, and text after a third separator is dropped.
        fields[i] = rest.substr(0, at);
        if (at == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(at + kImportResultSeparator.size());
    }
    // The fields are views into the caller's text, so that text has to outlive them.
    return ImportResultFields{fields[0], fields[1], fields[2]};
}

} // namespace korrin
