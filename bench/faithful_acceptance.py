#!/usr/bin/env python3
"""Acceptance figures of `korrinmusic-cli import --faithful` over real MIDI files.

For every track and channel with notes and every mapping factor asked for, the faithful
import result is taken over as the editor takes it over (TEMPO = the `bpm` command of its BPM,
speed = the `tempo` command of that TEMPO, as a float) and its music string is parsed by the
editor's own parser (`korrinmusic-cli parse`); a parsed note is heard at the sum of the
durations before it divided by the speed.

The melody is worked out here from the file's bytes, independently of the converter. The
channel's notes are paired with their note-offs (the first free one of the pitch; a note never
ended lasts until the track's last event). Notes whose onsets each follow the previous onset
within three quarters of a 32nd note (3/32 of a quarter, in ticks), the whole group spanning at
most a sixteenth from its first onset, are one chord; its highest note (of equal highest, the
longest) is the melody note, placed at the chord's first onset and ending at its own end. The
file's notes are timed by the file's whole tempo map (every tempo event of every track).

Three figures per track, channel and mapping:
  timing  share of melody notes heard: a parsed note of the same pitch whose heard onset lies
          within a 64th note (at the tempo in force there) plus 1% of the elapsed time of the
          note's real time;
  pitch   share of melody notes found in order by pitch alone, whatever their time (difflib's
          matching of the melody's pitches with the parsed pitches, in order): this
          tells the chord rule and the pitches apart from the timing;
  placed  as timing, but on the string's own clock: parsed durations at speed 1.0 against the
          file's ticks at a constant mapping x 375 ms a quarter, a 64th of that as the margin
          (no tempo map, no editor speed; shown only, to tell the writer's placement apart
          from the heard speed);
  end     the heard end of the string's last note against the real end of the melody's last
          note, as a share of the latter.
The bars: for each mapping at least 99% of all melody notes over all files, at least 90% on
every track and channel except the drum channel (9, counted from 0), and every end within 1%.
They are judged separately for the pitch figure and for the timing figures.

Usage: faithful_acceptance.py CLI MAPPINGS FILE...   (MAPPINGS e.g. "1,2")
Prints one line per track, channel and mapping, then per mapping the totals, the worst track
and the worst end, then a verdict per bar. Exit status 0 when every bar is met, else 1.
"""
import bisect
import difflib
import re
import struct
import subprocess
import sys

DRUM_CHANNEL = 9
OVERALL_BAR = 99.0
TRACK_BAR = 90.0
END_BAR = 1.0
DEFAULT_TEMPO = 500000  # microseconds per quarter before the first tempo event


def read_varlen(data, pos):
    value = 0
    while pos < len(data):
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            break
    return value, pos


class Track:
    def __init__(self):
        self.events = []  # (tick, status, data1, data2) channel events
        self.tempos = []  # (tick, microseconds per quarter)
        self.last_tick = 0


def read_smf(path):
    """Division and the tracks of a file."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError(f"{path}: not a MIDI file")
    division = int.from_bytes(data[12:14], "big")
    if division == 0 or division & 0x8000:
        raise ValueError(f"{path}: no ticks per quarter note")
    pos = 8 + int.from_bytes(data[4:8], "big")
    tracks = []
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "big")
        body = data[pos + 8:pos + 8 + size]
        pos += 8 + size
        if kind != b"MTrk":
            continue
        track, tick, i, running = Track(), 0, 0, 0
        while i < len(body):
            delta, i = read_varlen(body, i)
            tick += delta
            track.last_tick = tick
            status = body[i]
            if status == 0xFF:
                meta = body[i + 1]
                length, j = read_varlen(body, i + 2)
                if meta == 0x51 and length == 3:
                    track.tempos.append((tick, int.from_bytes(body[j:j + 3], "big")))
                i = j + length
                if meta == 0x2F:
                    break
                continue
            if status in (0xF0, 0xF7):
                length, j = read_varlen(body, i + 1)
                i = j + length
                continue
            if status >= 0x80:
                running = status
                i += 1
            if running & 0xF0 in (0xC0, 0xD0):
                track.events.append((tick, running, body[i], 0))
                i += 1
            else:
                track.events.append((tick, running, body[i], body[i + 1]))
                i += 2
        tracks.append(track)
    return division, tracks


class TempoMap:
    """Real time in ms of a tick, by every tempo event of the file."""

    def __init__(self, tracks, division):
        changes = sorted((t for track in tracks for t in track.tempos), key=lambda c: c[0])
        self.division = division
        self.ticks, self.ms, self.tempo = [0], [0.0], [DEFAULT_TEMPO]
        for tick, tempo in changes:
            if tempo == 0:
                continue
            at = self.ms_at(tick)
            if tick == self.ticks[-1]:
                self.ms[-1], self.tempo[-1] = at, tempo
            else:
                self.ticks.append(tick)
                self.ms.append(at)
                self.tempo.append(tempo)

    def segment(self, tick):
        return bisect.bisect_right(self.ticks, tick) - 1

    def ms_at(self, tick):
        k = self.segment(tick)
        return self.ms[k] + (tick - self.ticks[k]) * self.tempo[k] / 1000.0 / self.division

    def sixty_fourth_ms(self, tick):
        return self.tempo[self.segment(tick)] / 1000.0 / 16


def channel_notes(track, channel):
    """(on, end, pitch) of the channel's notes in onset order, ended as the converter ends them."""
    notes, open_notes = [], {}
    for tick, status, pitch, velocity in track.events:
        on = status == 0x90 + channel and velocity > 0
        off = status == 0x80 + channel or (status == 0x90 + channel and velocity == 0)
        if on:
            open_notes.setdefault(pitch, []).append(len(notes))
            notes.append([tick, None, pitch])
        elif off and open_notes.get(pitch):
            notes[open_notes[pitch].pop(0)][1] = tick
    return [(on, track.last_tick if end is None else end, pitch) for on, end, pitch in notes]


def melody(notes, division):
    """(on, end, pitch) of the melody note of every chord."""
    gap, span = division * 3 / 32, division / 4
    out, i = [], 0
    while i < len(notes):
        j, top = i + 1, notes[i]
        while (j < len(notes) and notes[j][0] - notes[j - 1][0] <= gap
               and notes[j][0] - notes[i][0] <= span):
            on, end, pitch = notes[j]
            if pitch > top[2] or (pitch == top[2] and end - on > top[1] - top[0]):
                top = notes[j]
            j += 1
        out.append((notes[i][0], top[1], top[2]))
        i = j
    return out


class Editor:
    """The CLI as the editor: what it hears of an import result."""

    def __init__(self, cli):
        self.cli, self.speeds = cli, {}

    def run(self, *args, text=None):
        return subprocess.run([self.cli, *args], input=text, capture_output=True,
                              check=True).stdout

    def speed(self, bpm_field):
        match = re.match(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", bpm_field)
        bpm = match.group(0).strip() if match else "0"
        if bpm not in self.speeds:
            tempo = self.run("bpm", bpm).decode().strip()
            speed = float(self.run("tempo", tempo).decode().split()[1])
            self.speeds[bpm] = struct.unpack("f", struct.pack("f", speed))[0]
        return self.speeds[bpm]

    def heard(self, result):
        """Parsed notes as (heard onset ms, pitch), the heard end of the last note, and the
        parsed notes as (onset ms at speed 1.0, pitch)."""
        music, bpm_field, _ = result.rsplit("@@@@@", 2)
        speed = self.speed(bpm_field)
        lines = self.run("parse", "-", text=music.encode("latin-1")).decode().splitlines()
        notes, plain, now, plain_now, end = [], [], 0.0, 0, 0.0
        for line in lines:
            pitch, velocity, duration = map(int, line.split())
            if velocity > 0:
                notes.append((now, pitch))
                plain.append((plain_now, pitch))
                end = now + duration / speed
            now += duration / speed
            plain_now += duration
        return notes, end, plain


def onsets_found(tune, heard, ms_at, sixty_fourth_ms):
    """Melody notes with a parsed note of their pitch at their time, give or take a 64th and
    1% of the elapsed time."""
    by_pitch = {}
    for at, pitch in heard:
        by_pitch.setdefault(pitch, []).append(at)
    found = 0
    for on, _, pitch in tune:
        at = ms_at(on)
        tolerance = sixty_fourth_ms(on) + 0.01 * at
        candidates = by_pitch.get(pitch, [])
        k = bisect.bisect_left(candidates, at - tolerance)
        found += k < len(candidates) and candidates[k] <= at + tolerance
    return found


def pitch_found(tune, heard):
    matcher = difflib.SequenceMatcher(None, [pitch for _, _, pitch in tune],
                                      [pitch for _, pitch in heard], autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks())


class Tally:
    def __init__(self):
        self.found, self.total = 0, 0
        self.worst, self.worst_name = 101.0, ""

    def add(self, found, total, name, counts_for_worst):
        self.found += found
        self.total += total
        share = 100.0 * found / total
        if counts_for_worst and share < self.worst:
            self.worst, self.worst_name = share, name

    def overall(self):
        return 100.0 * self.found / max(self.total, 1)


def main():
    cli, mappings, files = sys.argv[1], [int(m) for m in sys.argv[2].split(",")], sys.argv[3:]
    editor = Editor(cli)
    timing = {m: Tally() for m in mappings}
    pitch = {m: Tally() for m in mappings}
    placed = {m: Tally() for m in mappings}
    worst_end = {m: (-1.0, "") for m in mappings}
    for path in files:
        division, tracks = read_smf(path)
        tempo_map = TempoMap(tracks, division)
        for index, track in enumerate(tracks):
            channels = sorted({st & 0x0F for _, st, _, d2 in track.events
                               if st & 0xF0 == 0x90 and d2})
            for channel in channels:
                tune = melody(channel_notes(track, channel), division)
                file_end = tempo_map.ms_at(tune[-1][1])
                name = f"{path.rsplit('/', 1)[-1]} track {index} channel {channel}"
                for mapping in mappings:
                    result = editor.run("import", path, "--faithful", "--track", str(index),
                                        "--channel", str(channel), "--map", str(mapping))
                    heard, heard_end, plain = editor.heard(result.decode("latin-1"))
                    on_time = onsets_found(tune, heard, tempo_map.ms_at,
                                           tempo_map.sixty_fourth_ms)
                    quarter_ms = 375.0 * mapping
                    in_place = onsets_found(tune, plain, lambda t: t * quarter_ms / division,
                                            lambda _: quarter_ms / 16)
                    in_order = pitch_found(tune, heard)
                    end_error = 100.0 * abs(heard_end - file_end) / max(file_end, 1.0)
                    counts = channel != DRUM_CHANNEL
                    timing[mapping].add(on_time, len(tune), name, counts)
                    pitch[mapping].add(in_order, len(tune), name, counts)
                    placed[mapping].add(in_place, len(tune), name, counts)
                    if end_error > worst_end[mapping][0]:
                        worst_end[mapping] = (end_error, name)
                    print(f"map {mapping}  timing {100.0 * on_time / len(tune):6.2f}%  "
                          f"pitch {100.0 * in_order / len(tune):6.2f}%  "
                          f"placed {100.0 * in_place / len(tune):6.2f}%  "
                          f"end {end_error:7.2f}%  {len(tune):5d} notes  {name}")
    passed = True
    for mapping in mappings:
        t, p, (end_error, end_name) = timing[mapping], pitch[mapping], worst_end[mapping]
        print(f"mapping {mapping}: {t.total} melody notes; pitch {p.overall():.2f}% overall, "
              f"worst track {p.worst:.2f}% ({p.worst_name}); placed "
              f"{placed[mapping].overall():.2f}% overall, worst track "
              f"{placed[mapping].worst:.2f}% ({placed[mapping].worst_name}); timing "
              f"{t.overall():.2f}% overall, worst track {t.worst:.2f}% ({t.worst_name}); "
              f"worst end {end_error:.2f}% ({end_name})")
        for figure, tally in (("pitch", p), ("timing", t)):
            ok = tally.overall() >= OVERALL_BAR and tally.worst >= TRACK_BAR
            passed &= ok
            print(f"verdict mapping {mapping} {figure}: {'pass' if ok else 'FAIL'} "
                  f"(overall >= {OVERALL_BAR}%, every non-drum track >= {TRACK_BAR}%)")
        ok = end_error <= END_BAR
        passed &= ok
        print(f"verdict mapping {mapping} end: {'pass' if ok else 'FAIL'} (within {END_BAR}%)")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
