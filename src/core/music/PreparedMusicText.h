#pragma once

#include "music/SourceRange.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

// A music string made ready for scanning: "O3" in front, line ends and blanks deleted, "#" and
// "$" turned into "+" and "-", and "(rest)" into "P". Optionally remembers where every prepared
// byte came from, so that what the scanner finds can be shown in the user's own text.
class PreparedMusicText {
public:
    static constexpr std::string_view kPrefix = "O3";

    PreparedMusicText(std::string_view original, bool keepOrigins);

    const std::string& text() const { return text_; }

    // The user's bytes that produced prepared bytes [begin, end); empty for the prefix.
    // Only meaningful when origins were kept.
    SourceRange OriginalRange(std::size_t begin, std::size_t end) const;
    // The same for a caller walking the text forward: `runHint` (0 at first) remembers where
    // the last look-up was, so that a whole walk takes linear time. `begin` must not go back.
    SourceRange OriginalRange(std::size_t begin, std::size_t end, std::size_t& runHint) const;

private:
    // Prepared bytes from `prepared` on map one to one onto the original from `original` on,
    // up to the next run. A replaced "(rest)" is a run of its own one byte long, mapping onto
    // the whole original [original, restEnd).
    struct Run {
        std::size_t prepared;
        std::size_t original;
        std::size_t restEnd;
    };

    void Prepare(std::string_view original);
    void AppendCopied(std::string_view original, std::size_t from, std::size_t to);
    void NoteOrigin(std::size_t original);
    void ReplaceTrailingRest(std::size_t closingParen);
    const Run& RunAt(std::size_t prepared) const;
    SourceRange OriginalOf(std::size_t prepared) const;
    SourceRange OriginalIn(const Run& run, std::size_t prepared) const;
    std::size_t RunFrom(std::size_t hint, std::size_t prepared) const;

    std::string text_;
    bool keepOrigins_;
    std::vector<Run> runs_;
};

} // namespace korrin
