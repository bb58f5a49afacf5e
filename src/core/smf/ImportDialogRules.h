#pragma once

#include "smf/ZanMidiTrackClass.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// The separator of the three fields of an import result text, and the text of an import
// that took nothing over.
inline constexpr std::string_view kImportResultSeparator = "@@@@@";
inline constexpr std::string_view kNothingImported = "@@@@@@@@@@";

// "i" followed by ": name" for every track-name meta event (type 3) of the track, in order,
// with the names as raw bytes: "1: Piano", "0: A: B".
std::string TrackLabelBytes(const ZanMidiTrackClass& track, std::size_t index);
// The same label for display: each name decoded to UTF-8 on its own.
std::string TrackLabel(const ZanMidiTrackClass& track, std::size_t index);

// The track offered first after a load: the second one when there are several (in a format-1
// file the first usually holds only the tempo map), else the first.
std::size_t DefaultTrackIndex(std::size_t trackCount);

// The shortest plain decimal text that reads back to the same BPM: 120 gives "120", never
// an exponent form.
std::string FormatBpm(double bpm);

// Music string, BPM text and program text joined by "@@@@@".
std::string ImportResultText(std::string_view music, std::string_view bpm,
                             std::string_view program);

// The three fields of an import result text, as views into it; a missing field is empty.
struct ImportResultFields {
    std::string_view music;
    std::string_view bpm;
    std::string_view program;
};

// The fields of `text` split at every "@@@@@"; nothing for kNothingImported or a text without
// the separator, which leave the editor as it is.
std::optional<ImportResultFields> DecodeImportResultText(std::string_view text);

} // namespace korrin
