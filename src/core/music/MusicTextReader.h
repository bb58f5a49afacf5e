#pragma once

#include "music/MusicTextSink.h"
#include "music/PreparedMusicText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korrin {

// The parser's scan tells this what it reads, in prepared bytes; it passes it on to a sink in
// the user's own bytes, and works out the diagnostics that need more than one command to see
// (runs of skipped bytes, length changes nothing uses). Positions only move forward, so the
// mapping back to the user's bytes takes linear time in all.
class MusicTextReader {
public:
    MusicTextReader(const PreparedMusicText& prepared, MusicTextSink& sink);

    // Prepared bytes [begin, end) were read as `kind`.
    void Read(TextKind kind, std::size_t begin, std::size_t end);
    // A byte the scan does not know; contiguous ones make one diagnostic.
    void Skipped(std::size_t at);
    void Diagnose(DiagnosticKind kind, std::size_t begin, std::size_t end, std::int32_t value = 0);
    // "O" and a digit at [begin, digit) are followed by another digit; unless the user set
    // them apart, that looks like a two-digit octave.
    void SecondOctaveDigit(std::size_t begin, std::size_t digit);
    // A note or rest took the running length.
    void LengthUsed() { pendingBrackets_.clear(); }
    // A length digit replaced the running length.
    void LengthSet();
    // "[" or "]" at [begin, end) changed the running length to `lengthMs`.
    void Bracket(std::size_t begin, std::size_t end, std::int32_t lengthMs);
    // Bytes before `end` that the scan skips are already told of.
    void SkipsToldUntil(std::size_t end) { skipsToldUntil_ = end; }
    // The scan has reached the end of the text.
    void Finish();

private:
    SourceRange Original(std::size_t begin, std::size_t end);
    void FlushSkipped();

    const PreparedMusicText& prepared_;
    MusicTextSink& sink_;
    std::size_t runHint_ = 0;
    SourceRange skipped_;
    std::size_t skipsToldUntil_ = 0;
    std::vector<SourceRange> pendingBrackets_;
};

} // namespace korrin
