#!/usr/bin/env bash
# Acceptance figures and throughput of `korrinmusic-cli import --faithful`.
#
# 1. Downloads Debian's openttd-openmsx and planetblupi-music-midi (41 real multi-track songs)
#    with `apt-get download`, unpacks them with `dpkg -x` into a temporary folder, and reports
#    for mappings 1 and 2 the share of the melody's notes (the top note of every chord) heard
#    again, at their pitch and real time, when the editor takes the faithful import over and
#    plays it; the same by pitch alone; and the error of the heard end
#    (bench/faithful_acceptance.py; wants at least 99% over all files, 90% on every track but
#    the drums, the end within 1%). The script's status is that of these bars.
# 2. Converts a generated track of 300,000 chords (900,000 notes) and reports the conversion's
#    throughput next to the default conversion and a plain read of the same file.
#
# Usage: bench/faithful_acceptance.sh [CLI]    (default build/src/cli/korrinmusic-cli)
# Needs python3, apt-get and dpkg; no root, nothing is installed.
set -euo pipefail
cli=$(realpath "${1:-build/src/cli/korrinmusic-cli}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && apt-get download openttd-openmsx planetblupi-music-midi >/dev/null 2>&1) || {
    echo "apt-get download failed: no network or no package lists (run apt-get update)" >&2
    exit 1
}
for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/root"; done
mapfile -t files < <(find "$work/root" -iname '*.mid' | sort)
echo "== acceptance over ${#files[@]} MIDI files"
status=0
python3 "$here/faithful_acceptance.py" "$cli" 1,2 "${files[@]}" >"$work/acceptance.txt" || status=$?
echo "-- the ten weakest tracks by pitch, then by heard time:"
# sort is cut short by head on purpose: its broken pipe is no failure of the run.
(grep '^map ' "$work/acceptance.txt" | sort -k6 -n | head -10) || true
(grep '^map ' "$work/acceptance.txt" | sort -k4 -n | head -10) || true
grep -E '^(mapping|verdict)' "$work/acceptance.txt"

echo "== throughput"
python3 - "$work/big.mid" <<'PY'
import sys
# Format 0, division 480: 300,000 three-note chords on a walking rhythm of 16ths, eighths,
# triplets and quarters, with rests.
rhythm = [120, 120, 240, 160, 160, 160, 480, 240, 0]
events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))
pending_rest = 0
for i in range(300_000):
    ticks = rhythm[i % len(rhythm)]
    if ticks == 0:
        pending_rest += 240
        continue
    top = 60 + (i * 7) % 24
    events += varlen(pending_rest) + bytes([0x90, top - 12, 80])
    events += b"\x00" + bytes([0x90, top - 5, 80]) + b"\x00" + bytes([0x90, top, 100])
    events += varlen(ticks * 3 // 4) + bytes([0x80, top - 12, 0])
    events += b"\x00" + bytes([0x80, top - 5, 0]) + b"\x00" + bytes([0x80, top, 0])
    pending_rest = ticks - ticks * 3 // 4
events += b"\x00\xff\x2f\x00"
header = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
header += (480).to_bytes(2, "big")
open(sys.argv[1], "wb").write(header + b"MTrk" + len(events).to_bytes(4, "big") + events)
PY
median_ms() {
    local times=() start end
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
read_ms=$(median_ms "$cli" info "$work/big.mid")
default_ms=$(median_ms "$cli" import "$work/big.mid" --track 0)
faithful_ms=$(median_ms "$cli" import "$work/big.mid" --track 0 --faithful)
bytes=$("$cli" import "$work/big.mid" --track 0 --faithful | wc -c)
echo "$(stat -c %s "$work/big.mid") byte file, 900000 notes: read ${read_ms} ms, default import" \
     "${default_ms} ms, faithful import ${faithful_ms} ms (median of 5, whole process)"
python3 -c "import sys; r, f = int(sys.argv[1]), int(sys.argv[2]); \
print(f'faithful conversion alone: {f - r} ms, {900000 / max(f - r, 1) / 1000:.1f} million notes/s, {int(sys.argv[3]) // 1024} KiB of music')" \
    "$read_ms" "$faithful_ms" "$bytes"
exit "$status"
