#!/usr/bin/env python3
"""Times sound at a PulseAudio sink against CLOCK_MONOTONIC (run under bench/audio_latency.sh,
which starts the private server).

    audio_latency.py start COMMAND...   time from starting COMMAND to its first loud sample
    audio_latency.py keys COMMAND...    COMMAND prints the monotonic ns of each key press, one a
                                        line; time from each press to the next loud sample

The sink's monitor is read through parec at a small latency; each chunk is stamped when it
arrives, so a sample's time is its chunk's arrival less the frames after it in the chunk. The
monitor's own delay (a few ms) is included: the figures are upper bounds. Prints JSON.
"""
import array
import json
import math
import os
import subprocess
import sys
import threading
import time

RATE = 44100
LOUD = 0.002  # of full scale: the null sink is exactly 0 in silence; any note is far above


class Monitor:
    def __init__(self, sink):
        self.proc = subprocess.Popen(
            ["parec", "-d", sink + ".monitor", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=2", "--raw"], stdout=subprocess.PIPE)
        self.chunks = []  # (arrival monotonic s, first frame, samples)
        self.frames = 0
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            data = os.read(fd, 4096)
            now = time.monotonic()
            if not data:
                return
            data = pending + data
            usable = len(data) - len(data) % 2
            pending = data[usable:]
            samples = array.array("h")
            samples.frombytes(data[:usable])
            self.chunks.append((now, self.frames, samples))
            self.frames += len(samples)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join(timeout=2)

    def peak(self):
        return max((max(abs(s) for s in samples) for _, _, samples in self.chunks if samples),
                   default=0) / 32768

    def first_loud_after(self, t):
        """Monotonic time of the first loud sample heard at or after `t`, or None."""
        limit = LOUD * 32768
        for arrival, _, samples in self.chunks:
            start = arrival - len(samples) / RATE
            if arrival < t:
                continue
            for i, s in enumerate(samples):
                at = start + i / RATE
                if at >= t - 0.002 and abs(s) >= limit:
                    return at
        return None


def percentile(values, p):
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100.0 * len(ordered)) - 1))
    return ordered[k]


def summary(ms):
    if not ms:
        return {"count": 0}
    return {"count": len(ms), "p50_ms": round(percentile(ms, 50), 1),
            "p95_ms": round(percentile(ms, 95), 1), "max_ms": round(max(ms), 1)}


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    monitor = Monitor(os.environ.get("PULSE_SINK_UNDER_TEST", "korrin_test"))
    # The monitor stream runs before anything plays. A null sink renders silence ahead in
    # blocks of two seconds while no stream asks for less; a stream that arrives within such a
    # block is heard only when it ends. Past it, the sink runs at the monitor's small latency,
    # as a sound card's sink does for a stream that asks for one.
    time.sleep(2.5)
    result = {}
    if mode == "start":
        started = time.monotonic()
        proc = subprocess.run(command, capture_output=True, text=True)
        time.sleep(0.2)
        heard = monitor.first_loud_after(started)
        result = {"exit": proc.returncode, "peak": monitor.peak(),
                  "start_to_sound_ms": None if heard is None else round(1000 * (heard - started), 1)}
    elif mode == "keys":
        proc = subprocess.run(command, capture_output=True, text=True)
        time.sleep(0.2)
        latencies = []
        for line in proc.stdout.split():
            pressed = int(line) / 1e9
            heard = monitor.first_loud_after(pressed)
            if heard is not None:
                latencies.append(1000 * (heard - pressed))
        result = {"exit": proc.returncode, "presses": len(proc.stdout.split()),
                  "key_to_sound": summary(latencies)}
    monitor.stop()
    print(json.dumps(result))


if __name__ == "__main__":
    main()
