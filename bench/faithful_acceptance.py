#!/usr/bin/env python3
"""Acceptance figures of `korrinmusic-cli import --faithful` over real MIDI files.

For every track and channel with notes and every mapping factor asked for, the faithful
music string is parsed by the editor's own parser (`korrinmusic-cli parse`), and every note of
the file's top voice is looked for: a parsed note of the same pitch whose onset, in ms at
speed 1.0 (a quarter note of the file lasts mapping x 375 ms), lies within a 64th note of the
file's onset, plus 1% of the elapsed time for the notation's whole-millisecond lengths.

The top voice is worked out here from the file's bytes, independently of the converter: notes
of the channel whose note-ons lie within a 64th note of a group's first note form a chord,
and the highest one is the voice's note.

Usage: faithful_acceptance.py CLI MAPPINGS FILE...   (MAPPINGS e.g. "1,2")
Prints one line per track and mapping, then the totals and the worst track per mapping.
"""
import bisect
import subprocess
import sys


def read_varlen(data, pos):
    value = 0
    while pos < len(data):
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            break
    return value, pos


def read_smf(path):
    """Division and, per track, the list of (tick, status, data1, data2) channel events."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError(f"{path}: not a MIDI file")
    division = int.from_bytes(data[12:14], "big")
    pos = 8 + int.from_bytes(data[4:8], "big")
    tracks = []
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "big")
        body = data[pos + 8:pos + 8 + size]
        pos += 8 + size
        if kind != b"MTrk":
            continue
        events, tick, i, running = [], 0, 0, 0
        while i < len(body):
            delta, i = read_varlen(body, i)
            tick += delta
            status = body[i]
            if status == 0xFF:
                length, j = read_varlen(body, i + 2)
                i = j + length
                continue
            if status in (0xF0, 0xF7):
                length, j = read_varlen(body, i + 1)
                i = j + length
                continue
            if status >= 0x80:
                running = status
                i += 1
            kind_nibble = running & 0xF0
            if kind_nibble in (0xC0, 0xD0):
                events.append((tick, running, body[i], 0))
                i += 1
            else:
                events.append((tick, running, body[i], body[i + 1]))
                i += 2
        tracks.append(events)
    return division, tracks


def top_voice(events, channel, division):
    """(tick, pitch) of the highest note of every onset group of the channel."""
    onsets = [(t, d1) for t, st, d1, d2 in events
              if st == 0x90 + channel and d2 > 0 and d1 <= 127]
    voice, i = [], 0
    while i < len(onsets):
        start, j, top = onsets[i][0], i + 1, onsets[i]
        while j < len(onsets) and onsets[j][0] - start < division / 16:
            if onsets[j][1] > top[1]:
                top = onsets[j]
            j += 1
        voice.append(top)
        i = j
    return voice


def parsed_onsets(cli, music):
    """Per pitch, the sorted onsets (ms at speed 1.0) of the parsed notes."""
    out = subprocess.run([cli, "parse", "-"], input=music.encode(), capture_output=True,
                         check=True).stdout.decode()
    by_pitch, now = {}, 0
    for line in out.splitlines():
        pitch, velocity, duration = map(int, line.split())
        if velocity > 0:
            by_pitch.setdefault(pitch, []).append(now)
        now += duration
    return by_pitch


def found_count(voice, by_pitch, ms_per_tick, sixty_fourth_ms):
    found = 0
    for tick, pitch in voice:
        onset = tick * ms_per_tick
        tolerance = sixty_fourth_ms + 0.01 * onset
        candidates = by_pitch.get(pitch, [])
        k = bisect.bisect_left(candidates, onset - tolerance)
        if k < len(candidates) and candidates[k] <= onset + tolerance:
            found += 1
    return found


def main():
    cli, mappings, files = sys.argv[1], [int(m) for m in sys.argv[2].split(",")], sys.argv[3:]
    totals = {m: [0, 0] for m in mappings}
    worst = {m: (101.0, "") for m in mappings}
    for path in files:
        division, tracks = read_smf(path)
        for index, events in enumerate(tracks):
            channels = sorted({st & 0x0F for _, st, _, d2 in events if st & 0xF0 == 0x90 and d2})
            for channel in channels:
                voice = top_voice(events, channel, division)
                for mapping in mappings:
                    run = subprocess.run(
                        [cli, "import", path, "--faithful", "--track", str(index),
                         "--channel", str(channel), "--map", str(mapping)],
                        capture_output=True, check=True)
                    music = run.stdout.decode("latin-1").rsplit("@@@@@", 2)[0]
                    by_pitch = parsed_onsets(cli, music)
                    ms_per_tick = 375.0 * mapping / division
                    found = found_count(voice, by_pitch, ms_per_tick, 375.0 * mapping / 16)
                    totals[mapping][0] += found
                    totals[mapping][1] += len(voice)
                    share = 100.0 * found / len(voice)
                    name = f"{path.rsplit('/', 1)[-1]} track {index} channel {channel}"
                    print(f"map {mapping}  {share:6.2f}%  {found:5d}/{len(voice):<5d}  {name}")
                    if share < worst[mapping][0]:
                        worst[mapping] = (share, name)
    for mapping in mappings:
        found, total = totals[mapping]
        print(f"mapping {mapping}: found {found} of {total} top-voice notes = "
              f"{100.0 * found / total:.2f}% overall; worst track {worst[mapping][0]:.2f}% "
              f"({worst[mapping][1]})")


if __name__ == "__main__":
    main()
