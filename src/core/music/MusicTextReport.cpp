/*
 * Collects what the parser reports, storing a kind per byte only if asked. Diagnostics may arrive
 * out of order, so each is appended and a flag records whether order was broken; the sort waits
 * until the list is requested. Describe turns a single diagnostic into text without using the
 * collected state.
 */
#include "music/MusicTextReport.h"

#include <algorithm>
#include <tuple>

namespace korrin {
namespace {

// Diagnostics starting at the same byte are ordered by the declaration order of DiagnosticKind, so
// reordering that enum changes the output.
bool Before(const TextDiagnostic& a, const TextDiagnostic& b) {
    return std::tuple(a.range.begin, a.kind) < std::tuple(b.range.begin, b.kind);
}

} // namespace

MusicTextReport::MusicTextReport(bool keepKinds, std::size_t textBytes) : keepKinds_(keepKinds) {
    if (keepKinds_) {
        kinds_.assign(textBytes, TextKind::Plain);
    }
}

void MusicTextReport::Read(TextKind kind, SourceRange range) {
    if (!keepKinds_) {
        return;
    }
    // Clamping keeps a range that runs past the size given to the constructor from writing outside
    // the array.
    const std::size_t end = std::min(range.end, kinds_.size());
    for (std::size_t i = range.begin; i < end; ++i) {
        kinds_[i] = kind;
    }
}

void MusicTextReport::Diagnose(const TextDiagnostic& diagnostic) {
    // Comparing with the last element is enough: the list is sorted as long as no neighbouring
    // pair is reversed. An unused bracket at byte 2, reported after skipped text at byte 5, clears
    // the flag.
    if (!diagnostics_.empty() && Before(diagnostic, diagnostics_.back())) {
        sorted_ = false;
    }
    diagnostics_.push_back(diagnostic);
}

const std::vector<TextDiagnostic>& MusicTextReport::Diagnostics() {
    if (!sorted_) {
        // The stable sort keeps diagnostics with equal start and kind in order of arrival.
        std::stable_sort(diagnostics_.begin(), diagnostics_.end(), Before);
        sorted_ = true;
    }
    return diagnostics_;
}

std::string MusicTextReport::Describe(const TextDiagnostic& diagnostic) {
    const std::string pitch = std::to_string(diagnostic.value);
    switch (diagnostic.kind) {
    case DiagnosticKind::SkippedText:
        return "not part of the notation; skipped";
    case DiagnosticKind::RestCase:
        return "a rest only in lower case '(rest)'; this is read letter by letter";
    case DiagnosticKind::OctaveWithoutDigit:
        return "'O' takes the next character as its digit; this is none, so octave 0";
    case DiagnosticKind::OctaveTwoDigits:
        return "'O' reads one digit; the second digit is a length";
    case DiagnosticKind::PitchOutsideMidi:
        return "octave marks put this note at pitch " + pitch + ", outside 0-127";
    case DiagnosticKind::PitchOffKeyboard:
        return "octave marks put this note at pitch " + pitch + ", off the keyboard (21-108)";
    case DiagnosticKind::LengthZero:
        return "the length is now 0 ms; notes are silent until the next length digit";
    case DiagnosticKind::LoneDot:
        return "a dot lengthens only the length digit right before it; skipped";
    case DiagnosticKind::UnusedBracket:
        return "no note or rest uses this length change before the next length digit";
    }
    // Reached only by a value that matches no enumerator.
    return "";
}

} // namespace korrin
