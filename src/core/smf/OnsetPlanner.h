#pragma once

#include "smf/RestPlanner.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korrin {

// What the planner needs of a note that has a next one, in the string's milliseconds.
struct PlannedNote {
    double endMs = 0;       // where the note stops sounding
    double nextMs = 0;      // the next note's onset
    double toleranceMs = 0; // an onset this close counts as on time
    double boundMs = 0;     // an onset further off than this is heard out of time
    double charCostMs = 0;  // what one more character is worth
};

// The chosen length of a note (its last piece when it is split) and where the next onset
// then lands.
struct PlannedStep {
    std::int64_t fromMs = 0; // the written time at the note's onset
    std::size_t length = 0;  // index into WritableLengths::All()
    std::int64_t nextMs = 0; // the written time at the next onset
};

// Chooses every note's length and rest so that the written onsets keep within their bounds.
// One note at a time (the cheapest way that lands the next onset within its tolerance, else
// nearest) does it almost always; but in runs of notes too short for a rest between them only
// the lengths themselves place the onsets, and the writable lengths are far apart there, so an
// onset may have to land early to leave the next ones lengths that reach them. Where one note
// at a time leaves an onset out of bounds, the notes around it are searched together over
// where each onset lands (the cheapest way into each part of its bound kept), so the work
// stays linear in the notes.
class OnsetPlanner {
public:
    static constexpr std::size_t kSearchParts = 24;
    static constexpr std::size_t kSearchBack = 16;
    static constexpr std::size_t kSearchAhead = 4;

    // One step per note of `notes`, starting at `startMs` with `runningMs` the running length.
    static std::vector<PlannedStep> Plan(const std::vector<PlannedNote>& notes,
                                         std::int64_t startMs, std::int32_t runningMs);

    // The length index of the next piece of a note that still has `leftMs` to sound, when
    // that is longer than any one length (the last piece is left at least half the longest
    // length, never a scrap).
    static std::size_t SplitPiece(double leftMs);

    // The running length once `rest` is written after a note of `runningMs`, in the order
    // VoiceWriter writes its pieces.
    static std::int32_t RunningAfter(const RestChoice& rest, std::int32_t runningMs);
    // The order VoiceWriter writes a planned rest's pieces in: the piece that needs no length
    // command first.
    static std::array<std::size_t, 3> PieceOrder(const RestPlan& plan, std::int32_t runningMs);
};

} // namespace korrin
