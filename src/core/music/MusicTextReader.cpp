/*
 * Translates the scan's prepared positions into the user's bytes and passes them to the sink. Two
 * findings are held back until later input settles them: a run of skipped bytes, which may still
 * grow, and brackets whose length change may still be used. Finish must be called last, or
 * whatever is still held is lost.
 */
#include "music/MusicTextReader.h"

namespace korrin {

MusicTextReader::MusicTextReader(const PreparedMusicText& prepared, MusicTextSink& sink)
    : prepared_(prepared), sink_(sink) {}

SourceRange MusicTextReader::Original(std::size_t begin, std::size_t end) {
    return prepared_.OriginalRange(begin, end, runHint_);
}

void MusicTextReader::Read(TextKind kind, std::size_t begin, std::size_t end) {
    const SourceRange range = Original(begin, end);
    if (range.empty()) {
        return; // the "O3" the preparation put in front
    }
    // Ignored bytes leave the pending run open, so neighbouring skipped bytes can still merge into
    // one diagnostic.
    if (kind != TextKind::Ignored) {
        FlushSkipped();
    }
    sink_.Read(kind, range);
}

void MusicTextReader::Skipped(std::size_t at) {
    const SourceRange range = Original(at, at + 1);
    if (range.empty() || at < skipsToldUntil_) {
        return;
    }
    // Adjacency is tested in the user's bytes: with [3,4) pending, [4,5) extends it to [3,5),
    // while [5,6) reports it and starts a new run.
    if (!skipped_.empty() && skipped_.end == range.begin) {
        skipped_.end = range.end;
        return;
    }
    FlushSkipped();
    skipped_ = range;
}

void MusicTextReader::FlushSkipped() {
    if (!skipped_.empty()) {
        sink_.Diagnose({DiagnosticKind::SkippedText, skipped_, 0});
        skipped_ = {};
    }
}

void MusicTextReader::Diagnose(DiagnosticKind kind, std::size_t begin, std::size_t end,
                               std::int32_t value) {
    const SourceRange range = Original(begin, end);
    if (!range.empty()) {
        FlushSkipped();
        sink_.Diagnose({kind, range, value});
    }
}

void MusicTextReader::SecondOctaveDigit(std::size_t begin, std::size_t digit) {
    const SourceRange octave = Original(begin, digit);
    const SourceRange second = Original(digit, digit + 1);
    // A blank the user typed between the digits leaves a gap between the ranges, so "O1 2" is not
    // reported while "O12" is.
    if (!octave.empty() && octave.end == second.begin) {
        FlushSkipped();
        sink_.Diagnose({DiagnosticKind::OctaveTwoDigits, {octave.begin, second.end}, 0});
    }
}

void MusicTextReader::LengthSet() {
    for (const SourceRange& range : pendingBrackets_) {
        sink_.Diagnose({DiagnosticKind::UnusedBracket, range, 0});
    }
    pendingBrackets_.clear();
}

void MusicTextReader::Bracket(std::size_t begin, std::size_t end, std::int32_t lengthMs) {
    Read(TextKind::Bracket, begin, end);
    const SourceRange range = Original(begin, end);
    pendingBrackets_.push_back(range);
    if (lengthMs == 0) {
        sink_.Diagnose({DiagnosticKind::LengthZero, range, 0});
    }
}

void MusicTextReader::Finish() {
    FlushSkipped();
    // The end of the text counts like a new length digit: brackets still pending were never used.
    LengthSet();
}

} // namespace korrin
