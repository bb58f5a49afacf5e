#pragma once

#include <string>
#include <string_view>

namespace korrin {

// Track names are raw bytes in whatever encoding the file's author used. Shown as UTF-8: the
// bytes themselves when they are valid UTF-8, else read as Shift_JIS (code page 932, usual in
// Japanese files), else as Latin-1, which accepts any byte.
std::string DecodeTrackName(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

} // namespace korrin
