#!/usr/bin/env bash
# End-to-end time of `korrinmusic-cli parse` on a 1 MB music string (process start to exit,
# output to /dev/null): median of 7 runs, in milliseconds.
set -euo pipefail
cli="${1:-build/src/cli/korrinmusic-cli}"
input=$(mktemp)
trap 'rm -f "$input"' EXIT
python3 - "$input" <<'PY'
import sys
phrases = ["8O4F#G4A8GF#4E8F#E4D2E", "1,", "8O4ABO5C#C#O4BO5C#DDC#DEC#DO4BO5EE", "1,",
           "4O4D8O3GABO4C4DO3GG O4E8CDEF#4GO3GG\r\n"]
out, i = [], 0
size = 0
while size < 1 << 20:
    out.append(phrases[i % len(phrases)]); size += len(out[-1]); i += 1
open(sys.argv[1], "w").write("".join(out)[: 1 << 20])
PY
times=()
for _ in 1 2 3 4 5 6 7; do
    start=$(date +%s%N)
    "$cli" parse - <"$input" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "korrinmusic-cli parse, 1 MiB: median ${sorted[3]} ms (runs: ${times[*]})"
