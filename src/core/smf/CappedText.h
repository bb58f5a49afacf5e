#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korrin {

// A music string with a hard size limit, shared by the MIDI conversions. Past a small size the
// buffer goes straight to the limit: pages are only touched as text is written, and no chain of
// ever larger buffers is left behind in the allocator when conversions run again and again (as
// the import dialog does).
class CappedText {
public:
    explicit CappedText(std::size_t limit) : limit_(limit) {}

    // False (and nothing appended) once the text would pass the limit; nothing is appended
    // after that either.
    bool Append(std::string_view piece);
    void Append(char c, std::int64_t times = 1);
    // Room for a typical result up front; untouched capacity costs address space only.
    void Expect(std::size_t bytes);
    bool Cut() const { return cut_; }
    std::string Take() { return std::move(text_); }

private:
    std::size_t SmallBytes() const { return limit_ / 64; }

    std::string text_;
    std::size_t limit_;
    bool cut_ = false;
};

} // namespace korrin
