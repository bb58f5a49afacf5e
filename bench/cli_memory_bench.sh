#!/usr/bin/env bash
# Peak resident memory of korrinmusic-cli on large input: `parse` on 50 MB of "C" and of
# "4CDEFGAB ", `parse --tokens` on 50 MB of blanks (one entry per byte), and `import` with
# and without --faithful on the single-track file of make_smf_bench_files.py (--scale 6 makes
# it about 48 MB; writing it takes a minute or two). Prints MiB per case.
#   bench/cli_memory_bench.sh [CLI] [SCALE]
set -euo pipefail
cli="${1:-build/src/cli/korrinmusic-cli}"
scale="${2:-6}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((50 * 1000 * 1000))
python3 - "$work" $size <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2])
for name, unit in (("c", "C"), ("scale", "4CDEFGAB "), ("blanks", " ")):
    open(f"{work}/{name}.txt", "w").write((unit * (size // len(unit) + 1))[:size])
PY
python3 "$(dirname "$0")/make_smf_bench_files.py" "$work" --scale "$scale" >/dev/null

# peak NAME COMMAND...: runs COMMAND with standard input from $input, output discarded
peak() {
    local name="$1"; shift
    /usr/bin/time -f '%M' -o "$work/peak" "$@" <"$input" >/dev/null 2>/dev/null || true
    printf '%-34s %6d MiB\n' "$name" $(($(tail -1 "$work/peak") / 1024))
}
input="$work/c.txt" peak "parse, 50 MB of C" "$cli" parse
input="$work/scale.txt" peak "parse, 50 MB of 4CDEFGAB" "$cli" parse
input="$work/blanks.txt" peak "parse --tokens, 50 MB of blanks" "$cli" parse --tokens
input=/dev/null peak "import, $(du -m "$work/single.mid" | cut -f1) MB MIDI" "$cli" import "$work/single.mid"
input=/dev/null peak "import --faithful, same file" "$cli" import --faithful "$work/single.mid"
