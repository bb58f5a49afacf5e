#!/usr/bin/env python3
"""Writes realistic large Standard MIDI Files for the SMF benchmarks.

  bench/make_smf_bench_files.py OUTDIR [--scale S]

multi16.mid  format 1, 16 tracks: a conductor track (name, tempo map, time signature,
             GM-reset system exclusive) and 15 instrument tracks with names, program changes,
             controllers, running status and both kinds of note off; about 2 million note
             events (note on + note off) in about 8 MB.
single.mid   format 0, one track, 2 million note events on channel 0 with chords.

--scale shrinks both (0.01 gives the 1 % files used to measure memory per event).
The output is the same for the same arguments (fixed random seed).
"""
import argparse
import os
import random
import struct

DIVISION = 480


def varlen(value):
    assert 0 <= value <= 0x0FFFFFFF, value
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.data = bytearray()
        self.status = None
        self.now = 0
        self.last = 0
        self.note_events = 0

    def event(self, at, status, *data):
        self.data += varlen(at - self.last)
        self.last = at
        if status != self.status or status >= 0xF0:
            self.data.append(status)
        self.status = status if status < 0xF0 else None
        self.data += bytes(data)

    def meta(self, at, kind, payload):
        self.data += varlen(at - self.last)
        self.last = at
        self.data += bytes([0xFF, kind]) + varlen(len(payload)) + payload
        self.status = None

    def chunk(self):
        self.meta(self.last, 0x2F, b"")
        return b"MTrk" + struct.pack(">I", len(self.data)) + bytes(self.data)


def note_track(rng, channel, name, program, notes, chord_every, tempo=None):
    """A track of `notes` notes; note offs alternate between 0x80 and note on velocity 0."""
    track = Track()
    track.meta(0, 0x03, name.encode())
    if tempo:
        track.meta(0, 0x51, tempo.to_bytes(3, "big"))
    track.event(0, 0xC0 | channel, program)
    track.event(0, 0xB0 | channel, 7, 100)
    track.event(0, 0xB0 | channel, 10, rng.randrange(128))
    lengths = [120, 240, 240, 480, 480, 480, 720, 960, 1920]
    pitch = 60
    at = 0
    written = 0
    while written < notes:
        length = rng.choice(lengths)
        pitch = max(24, min(96, pitch + rng.randint(-5, 5)))
        chord = [pitch] if written % chord_every else [pitch, pitch + 4, pitch + 7]
        chord = chord[: notes - written]
        for p in chord:
            track.event(at, 0x90 | channel, p, 64 + rng.randrange(60))
        end = at + length - rng.choice([0, 0, 10, 30])
        for i, p in enumerate(chord):
            if (written + i) % 2:
                track.event(end, 0x80 | channel, p, 64)
            else:
                track.event(end, 0x90 | channel, p, 0)
        track.note_events += 2 * len(chord)
        written += len(chord)
        if written % 64 == 0:
            track.event(end, 0xB0 | channel, 1, rng.randrange(128))
        if written % 2000 == 0:
            track.event(end, 0xC0 | channel, rng.randrange(128))
        at = at + length + rng.choice([0, 0, 0, 0, 240, 480])
    return track


def conductor(end_ticks, name):
    track = Track()
    track.meta(0, 0x03, name.encode())
    track.meta(0, 0x58, bytes([4, 2, 24, 8]))
    track.data += varlen(0) + bytes([0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7])  # GM reset
    bar = 4 * DIVISION
    for index, at in enumerate(range(0, end_ticks, bar)):
        tempo = 500000 + (index % 32) * 2500
        track.meta(at, 0x51, tempo.to_bytes(3, "big"))
    return track


def header(fmt, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, DIVISION)


def write_multi(path, note_events, rng):
    per_track = note_events // 2 // 15
    tracks = [note_track(rng, ch if ch < 9 else ch + 1, f"Part {ch + 1}", ch * 8, per_track, 16)
              for ch in range(15)]
    end = max(t.last for t in tracks)
    chunks = [conductor(end, "Bench Song").chunk()] + [t.chunk() for t in tracks]
    with open(path, "wb") as f:
        f.write(header(1, 16) + b"".join(chunks))
    return sum(t.note_events for t in tracks)


def write_single(path, note_events, rng):
    track = note_track(rng, 0, "Melody", 0, note_events // 2, 8, tempo=500000)
    with open(path, "wb") as f:
        f.write(header(0, 1) + track.chunk())
    return track.note_events


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir")
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    events = int(2_000_000 * args.scale)
    rng = random.Random(20240601)
    for name, writer in (("multi16.mid", write_multi), ("single.mid", write_single)):
        path = os.path.join(args.outdir, name)
        count = writer(path, events, rng)
        print(f"{path}: {os.path.getsize(path)} bytes, {count} note events")


if __name__ == "__main__":
    main()
