#pragma once

// MIDI content that several suites convert: tempos, the first conversion example and a few
// small files.
#include "SmfBuilder.h"

namespace korrin::test {

// Microseconds per quarter note: 500000 (120 BPM) and 600000 (100 BPM).
inline const Bytes kTempo120 = {0x07, 0xA1, 0x20};
inline const Bytes kTempo100 = {0x09, 0x27, 0xC0};

// The first example of the conversion: C, D, a rest, E and a long G, program 5 on channel 0,
// at 480 ticks per quarter note.
inline TrackEvents FirstExampleNotes() {
    return TrackEvents()
        .at(0, {0xC0, 5})
        .at(0, {0x90, 60, 100})
        .at(480, {0x80, 60, 0})
        .at(480, {0x90, 62, 100})
        .at(720, {0x80, 62, 0})
        .at(960, {0x90, 64, 100})
        .at(1440, {0x80, 64, 0})
        .at(1440, {0x90, 67, 100})
        .at(3840, {0x90, 67, 0});
}

// Format 1: a conductor track with the tempo, then the example's notes.
inline Bytes FirstExampleFile() {
    return SmfBuilder()
        .header(1, 480, 2)
        .track(TrackEvents().meta(0, 0x51, kTempo120).end())
        .track(FirstExampleNotes().end())
        .bytes();
}

// A whole note of `note` on `channel` from `start`.
inline TrackEvents WholeNote(TrackEvents events, std::uint32_t start, std::uint8_t channel,
                             std::uint8_t note) {
    const auto ch = static_cast<std::uint8_t>(channel & 0x0F);
    return events.at(start, {static_cast<std::uint8_t>(0x90 | ch), note, 100})
        .at(start + 1920, {static_cast<std::uint8_t>(0x80 | ch), note, 0});
}

// Format 1: a conductor track, then "Piano" and "Bass" with one whole note each.
inline Bytes ThreeNamedTracksFile() {
    return SmfBuilder()
        .header(1, 480, 3)
        .track(TrackEvents().name("Conductor").meta(0, 0x51, kTempo120).end())
        .track(WholeNote(TrackEvents().name("Piano"), 0, 0, 72).end())
        .track(WholeNote(TrackEvents().name("Bass"), 0, 0, 36).end())
        .bytes();
}

} // namespace korrin::test
