/*
 * Rewrites a music string in one pass for scanning and, on request, keeps a sorted list of runs
 * that lead prepared bytes back to the original ones. Prepare copies plain stretches whole and
 * treats special bytes singly; NoteOrigin must run before each append because it takes the text's
 * current length as the new position. Look-ups find the run holding a prepared byte, by binary
 * search or by walking on from a caller's hint, and add the byte's distance from the run's start.
 */
#include "music/PreparedMusicText.h"

#include "music/Notation.h"

#include <algorithm>
#include <array>

namespace korrin {
namespace {

constexpr std::string_view kRest = Notation::kRestWord;

// Bytes the preparation changes or removes; everything else is copied in runs.
constexpr std::array<bool, 256> kSpecialBytes = [] {
    std::array<bool, 256> table{};
    for (const char c : {'\r', '\n', ' ', '#', '$', ')'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

} // namespace

PreparedMusicText::PreparedMusicText(std::string_view original, bool keepOrigins)
    : keepOrigins_(keepOrigins) {
    Prepare(original);
}

// One pass: "(rest)" cannot overlap itself or contain a replaced byte, so checking the output's
// tail at each ")" finds exactly the occurrences a left-to-right replace-all would.
void PreparedMusicText::Prepare(std::string_view original) {
    text_.reserve(original.size() + kPrefix.size());
    text_ += kPrefix;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const char c = original[i];
        if (!kSpecialBytes[static_cast<unsigned char>(c)]) {
            continue;
        }
        AppendCopied(original, runStart, i);
        runStart = i + 1;
        switch (c) {
        case '#':
        case '$':
            NoteOrigin(i);
            text_ += c == '#' ? '+' : '-';
            break;
        case ')':
            NoteOrigin(i);
            text_ += c;
            // The test runs on the prepared text, where blanks are already gone, so "(re st)"
            // counts as a rest too.
            if (std::string_view(text_).ends_with(kRest)) {
                ReplaceTrailingRest(i);
            }
            break;
        default:
            break; // line ends and blanks vanish
        }
    }
    AppendCopied(original, runStart, original.size());
}

void PreparedMusicText::AppendCopied(std::string_view original, std::size_t from, std::size_t to) {
    if (from == to) {
        return;
    }
    NoteOrigin(from);
    text_.append(original.data() + from, to - from);
}

// Called before bytes from `original` on are appended: opens a new run unless they continue
// the last one.
void PreparedMusicText::NoteOrigin(std::size_t original) {
    if (!keepOrigins_) {
        return;
    }
    const std::size_t prepared = text_.size();
    if (!runs_.empty()) {
        const Run& last = runs_.back();
        // A rest's run is never extended, as its one prepared byte stands for several original
        // ones.
        if (last.restEnd == 0 && last.original + (prepared - last.prepared) == original) {
            return;
        }
    }
    runs_.push_back({prepared, original, 0});
}

void PreparedMusicText::ReplaceTrailingRest(std::size_t closingParen) {
    const std::size_t restStart = text_.size() - kRest.size();
    if (keepOrigins_) {
        // Looked up before the runs starting inside the word are dropped. In "C (rest)D" the word
        // starts at prepared byte 3 and original byte 2: run {3, 2, 0} gives way to {3, 2, 8}, and
        // D then opens {4, 8, 0}.
        const std::size_t originalStart = OriginalOf(restStart).begin;
        while (!runs_.empty() && runs_.back().prepared >= restStart) {
            runs_.pop_back();
        }
        runs_.push_back({restStart, originalStart, closingParen + 1});
    }
    text_.resize(restStart);
    text_ += Notation::kRestLetter;
}

const PreparedMusicText::Run& PreparedMusicText::RunAt(std::size_t prepared) const {
    // The first run starts right after the prefix, so for a byte beyond the prefix upper_bound
    // lands past that run and stepping back is valid.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), prepared,
                                  [](std::size_t p, const Run& run) { return p < run.prepared; });
    return *std::prev(after);
}

SourceRange PreparedMusicText::OriginalOf(std::size_t prepared) const {
    if (prepared < kPrefix.size() || runs_.empty()) {
        return {};
    }
    return OriginalIn(RunAt(prepared), prepared);
}

SourceRange PreparedMusicText::OriginalIn(const Run& run, std::size_t prepared) const {
    if (run.restEnd != 0) {
        return {run.original, run.restEnd};
    }
    const std::size_t original = run.original + (prepared - run.prepared);
    return {original, original + 1};
}

SourceRange PreparedMusicText::OriginalRange(std::size_t begin, std::size_t end) const {
    if (begin >= end) {
        return {};
    }
    const SourceRange first = OriginalOf(begin);
    const SourceRange last = OriginalOf(end - 1);
    if (first.empty() || last.empty()) {
        return {};
    }
    // Deleted bytes between the two ends are included: for "C D", prepared bytes [2, 4) give
    // original [0, 3).
    return {first.begin, last.end};
}

std::size_t PreparedMusicText::RunFrom(std::size_t hint, std::size_t prepared) const {
    while (hint + 1 < runs_.size() && runs_[hint + 1].prepared <= prepared) {
        ++hint;
    }
    return hint;
}

SourceRange PreparedMusicText::OriginalRange(std::size_t begin, std::size_t end,
                                             std::size_t& runHint) const {
    if (begin >= end || begin < kPrefix.size() || runs_.empty()) {
        return {};
    }
    // A hint that lies past begin is replaced by binary search; the index comes from the run's
    // address, as a vector is contiguous.
    if (runHint >= runs_.size() || runs_[runHint].prepared > begin) {
        runHint = static_cast<std::size_t>(&RunAt(begin) - runs_.data()); // a step back
    }
    runHint = RunFrom(runHint, begin);
    const SourceRange first = OriginalIn(runs_[runHint], begin);
    // The hint itself stays at begin's run, since the next range may start before this one's end.
    const SourceRange last = OriginalIn(runs_[RunFrom(runHint, end - 1)], end - 1);
    return {first.begin, last.end};
}

} // namespace korrin
