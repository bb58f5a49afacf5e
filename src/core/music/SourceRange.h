#pragma once

#include <cstddef>

namespace korrin {

// Bytes [begin, end) of a music string the user wrote. An empty range means the entry came
// from nothing the user wrote.
struct SourceRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool empty() const { return begin == end; }
    bool operator==(const SourceRange&) const = default;
};

} // namespace korrin
