#!/usr/bin/env bash
# The import dialog on 10 MB MIDI files: from choosing a file until it is loaded, listed,
# converted and painted (target: under 300 ms), and the reruns a menu change causes.
#   bench/import_dialog_bench.sh [BUILD_DIR] [RUNS]
# Writes two files of about 10 MB with bench/make_smf_bench_files.py (format 1 with 16 tracks,
# and format 0 with all 2.5 million note events in one track), then times each RUNS times
# (default 5) on the real dialog, offscreen.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
bench="$build/src/gui/importdialog/bench_import_dialog"
[[ -x "$bench" ]] || { echo "missing $bench (build it first)" >&2; exit 1; }

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
python3 "$(dirname "$0")/make_smf_bench_files.py" "$files" --scale 1.25
for file in "$files"/multi16.mid "$files"/single.mid; do
    QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' "$bench" "$file" "$runs"
done
