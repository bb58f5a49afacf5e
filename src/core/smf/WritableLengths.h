#pragma once

#include "music/Notation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korrin {

// A running length one command of the notation sets, and the shortest text that sets it.
struct WritableLength {
    std::int32_t ms = 0;
    std::string text;
};

// Every running length one command sets: a digit, maybe dotted, then "[" (÷1.5) or "]" (×1.5)
// once or twice, with the parser's own truncations; shortest first, one text per length.
class WritableLengths {
public:
    // "0[[": nothing shorter can be written.
    static constexpr std::int32_t kShortestMs =
        Notation::Shortened(Notation::Shortened(Notation::DigitMs(0)));
    // "1.]]": nothing longer can be written.
    static constexpr std::int32_t kLongestMs =
        Notation::Lengthened(Notation::Lengthened(Notation::Lengthened(Notation::DigitMs(1))));

    static const std::vector<WritableLength>& All();

    // Index of the first length not below `ms` (the table's size when there is none).
    static std::size_t IndexAtOrAbove(double ms);
    // Index of the last length not above `ms` (0 when there is none).
    static std::size_t IndexAtOrBelow(double ms);
    // Index of the length nearest `ms`, the shorter one on a tie.
    static std::size_t Nearest(double ms);

private:
    static std::vector<WritableLength> Build();
};

} // namespace korrin
