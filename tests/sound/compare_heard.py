#!/usr/bin/env python3
"""Compares what a sound server played (a raw recording of its sink's monitor) with our offline
render of the same melody: the same notes at the same pitches, their onsets in the same places
once both are aligned on the first onset, no stretch of silence inside a sounding note, no clicks.

    compare_heard.py RECORDING.raw RENDER.wav [--rate 44100] [--channels 2]
                     [--onset-tolerance-ms 20] [--report FILE.json]

The recording is raw signed 16-bit little-endian (parec --format=s16le). Prints one line per
fault and exits 1 when there is any, else prints a summary and exits 0. Standard library only.
"""
import argparse
import array
import json
import math
import sys
import wave

FRAME_MS = 5.0        # envelope resolution
ONSET_RISE_DB = 9.0   # a note starts where the energy jumps this much within a few frames
QUIET_DB = -45.0      # below this (relative to the loudest frame) a frame counts as silent
PITCH_WINDOW_MS = 60.0


def mono_from_s16(data, channels):
    samples = array.array("h")
    samples.frombytes(data[: len(data) - len(data) % (2 * channels)])
    if sys.byteorder != "little":
        samples.byteswap()
    if channels == 1:
        return [s / 32768.0 for s in samples]
    return [sum(samples[i:i + channels]) / (32768.0 * channels)
            for i in range(0, len(samples), channels)]


def read_raw(path, channels):
    with open(path, "rb") as f:
        return mono_from_s16(f.read(), channels)


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"{path}: not 16-bit")
        return mono_from_s16(w.readframes(w.getnframes()), w.getnchannels()), w.getframerate()


def envelope_db(mono, frame):
    """RMS of each frame in dB relative to full scale (silence is -120)."""
    out = []
    for start in range(0, len(mono) - frame + 1, frame):
        energy = sum(x * x for x in mono[start:start + frame]) / frame
        out.append(10.0 * math.log10(energy) if energy > 1e-12 else -120.0)
    return out


def onsets(env):
    """Frame indexes where a note starts: the energy rises sharply above a level that is heard.
    Before the first frame there is silence, so a note at the very start counts too."""
    if not env:
        return []
    floor = max(env) + QUIET_DB
    found = []
    for i in range(len(env)):
        before = min([-120.0] * max(0, 3 - i) + env[max(0, i - 3):i])
        if env[i] > floor and env[i] - before >= ONSET_RISE_DB:
            if not found or i - found[-1] > 40.0 / FRAME_MS:
                found.append(i)
    return found


def refined_ms(mono, frame_index, rate):
    """The onset found at a frame, to the millisecond: the first millisecond in the frames
    around it whose energy is within 12 dB of the loudest of them."""
    step = rate // 1000
    begin = max(0, (frame_index - 2) * int(rate * FRAME_MS / 1000.0))
    end = min(len(mono), (frame_index + 2) * int(rate * FRAME_MS / 1000.0))
    levels = [sum(x * x for x in mono[b:b + step]) / step for b in range(begin, end - step + 1, step)]
    if not levels:
        return frame_index * FRAME_MS
    loudest = max(levels)
    first = next(k for k, level in enumerate(levels) if level * 16.0 >= loudest)
    return 1000.0 * (begin + first * step) / rate


def goertzel_power(mono, begin, end, freq, rate):
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    n = end - begin
    for k in range(n):
        # Hann window: the strongest partial wins, not its neighbours' leakage.
        w = 0.5 - 0.5 * math.cos(2.0 * math.pi * k / (n - 1))
        s0 = mono[begin + k] * w + coeff * s1 - s2
        s2, s1 = s1, s0
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def strongest_key(mono, begin, rate):
    """The MIDI key (36-96) whose frequency is strongest in a window after `begin`."""
    end = min(len(mono), begin + int(rate * PITCH_WINDOW_MS / 1000.0))
    if end - begin < 64:
        return None
    powers = {key: goertzel_power(mono, begin, end, 440.0 * 2.0 ** ((key - 69) / 12.0), rate)
              for key in range(36, 97)}
    return max(powers, key=powers.get)


def clicks(mono, limit):
    """Sample indexes where the second difference jumps past `limit` (a step in the waveform)."""
    found = []
    for i in range(2, len(mono)):
        if abs(mono[i] - 2.0 * mono[i - 1] + mono[i - 2]) > limit:
            if not found or i - found[-1] > 441:
                found.append(i)
    return found


def align(ms_rec, ms_ref, tolerance_ms):
    """Which heard onset is the render's first note: normally the first one, unless that
    note was cut (a dropout makes a second onset) or something else was heard before it. The
    one that lines up the most notes wins; the earliest of equals."""
    def lined_up(k):
        shift = ms_rec[k] - ms_ref[0]
        return sum(1 for b in ms_ref if any(abs(a - shift - b) <= tolerance_ms for a in ms_rec))
    candidates = range(min(len(ms_rec), 4))
    return max(candidates, key=lambda k: (lined_up(k), -k))


def compare(rec, ref, rate, tolerance_ms, min_dropout_ms=2 * FRAME_MS, brief_dips_allowed=False):
    """Faults, and a report that also lists the brief dips (a heard onset the render does not
    have, or a dropout shorter than min_dropout_ms): with brief_dips_allowed they are not
    faults, since a starved server or recorder makes them on a busy machine."""
    frame = int(rate * FRAME_MS / 1000.0)
    faults = []
    dips = []
    env_rec, env_ref = envelope_db(rec, frame), envelope_db(ref, frame)
    on_rec, on_ref = onsets(env_rec), onsets(env_ref)
    report = {"notes_rendered": len(on_ref), "notes_heard": len(on_rec)}
    if not on_ref:
        return ["the render has no note"], report
    if not on_rec:
        return ["nothing was heard"], report
    ms_rec = [refined_ms(rec, a, rate) for a in on_rec]
    ms_ref = [refined_ms(ref, b, rate) for b in on_ref]
    first = align(ms_rec, ms_ref, tolerance_ms)
    shift = on_rec[first] - on_ref[0]
    ms_rec = [ms - ms_rec[first] for ms in ms_rec]
    ms_ref = [ms - ms_ref[0] for ms in ms_ref]
    report["start_in_recording_ms"] = on_rec[first] * FRAME_MS
    deviations = []
    matched = set()
    for n, b in enumerate(on_ref):
        # The heard onset nearest to where the render has this one, once both start together.
        m = min(range(len(on_rec)), key=lambda k: abs(ms_rec[k] - ms_ref[n]))
        dev_ms = ms_rec[m] - ms_ref[n]
        deviations.append(dev_ms)
        if abs(dev_ms) > tolerance_ms:
            faults.append(f"note {n + 1}: no onset heard within {tolerance_ms:.0f} ms of "
                          f"{ms_ref[n]:.0f} ms (nearest {dev_ms:+.0f} ms off)")
            continue
        matched.add(m)
        key_rec = strongest_key(rec, on_rec[m] * frame + frame, rate)
        key_ref = strongest_key(ref, b * frame + frame, rate)
        if key_rec != key_ref:
            faults.append(f"note {n + 1}: pitch {key_rec} heard, {key_ref} rendered")
    for k in sorted(set(range(len(on_rec))) - matched):
        (dips if brief_dips_allowed else faults).append(
            f"an onset the render does not have, {ms_rec[k]:.0f} ms after the first")
    report["onset_deviation_ms"] = deviations
    # Dropouts: frames the render has loud that the recording has silent, away from the edges
    # of notes, where the alignment's jitter could put a quiet frame against a loud one.
    peak = max(env_ref)
    margin = int(math.ceil(tolerance_ms / FRAME_MS)) + 1
    edges = set()
    for b in on_ref:
        edges.update(range(b - margin, b + margin + 1))
    dropout_frames = max(2, int(math.ceil(min_dropout_ms / FRAME_MS)))
    silent_run = 0
    for i, level in enumerate(env_ref):
        j = i + shift
        loud_around = all(0 <= k < len(env_ref) and env_ref[k] > peak - 30.0
                          for k in range(i - margin, i + margin + 1))
        if i in edges or not loud_around or not 0 <= j < len(env_rec):
            silent_run = 0
            continue
        if env_rec[j] < level - 20.0:
            silent_run += 1
            if silent_run == 2 and dropout_frames > 2:
                dips.append(f"silence at {i * FRAME_MS:.0f} ms of the render")
            if silent_run == dropout_frames:
                faults.append(f"dropout at {i * FRAME_MS:.0f} ms of the render")
        else:
            silent_run = 0
    report["brief_dips"] = dips
    # Clicks: a step sharper than anything the render has, by a wide margin.
    ref_limit = max(abs(ref[i] - 2.0 * ref[i - 1] + ref[i - 2]) for i in range(2, len(ref)))
    found = clicks(rec, max(3.0 * ref_limit, 0.05))
    report["clicks"] = len(found)
    for i in found[:5]:
        faults.append(f"click at {1000.0 * i / rate:.0f} ms of the recording")
    return faults, report


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("recording")
    parser.add_argument("render")
    parser.add_argument("--rate", type=int, default=44100)
    parser.add_argument("--channels", type=int, default=2)
    parser.add_argument("--onset-tolerance-ms", type=float, default=20.0)
    parser.add_argument("--min-dropout-ms", type=float, default=2 * FRAME_MS,
                        help="silence inside a note this long or longer is a dropout")
    parser.add_argument("--allow-brief-dips", action="store_true",
                        help="report extra onsets and shorter silences instead of failing")
    parser.add_argument("--report")
    args = parser.parse_args()
    ref, ref_rate = read_wav(args.render)
    if ref_rate != args.rate:
        raise SystemExit(f"the render is at {ref_rate} Hz, the recording at {args.rate} Hz")
    rec = read_raw(args.recording, args.channels)
    faults, report = compare(rec, ref, args.rate, args.onset_tolerance_ms, args.min_dropout_ms,
                             args.allow_brief_dips)
    report["faults"] = faults
    if args.report:
        with open(args.report, "w") as f:
            json.dump(report, f, indent=1)
    for fault in faults[:20]:
        print(fault)
    if len(faults) > 20:
        print(f"... and {len(faults) - 20} more")
    devs = report.get("onset_deviation_ms", [])
    print(f"{report['notes_heard']} notes heard, {report['notes_rendered']} rendered; "
          f"largest onset deviation {max((abs(d) for d in devs), default=0):.0f} ms; "
          f"{len(report.get('brief_dips', []))} brief dips")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
