#!/usr/bin/env bash
# The longest single event on the GUI thread (target: under 100 ms) while F5 is pressed ten
# times with a 5 MB music string, while a 50 MB MIDI file is imported through the editor, and
# while the settings dialog's Apply switches between FluidR3_GM and TimGM6mb (when installed).
#   bench/gui_stall_bench.sh [BUILD_DIR]
# Writes the 50 MB files with bench/make_smf_bench_files.py (format 1 with 16 tracks, and
# format 0 with one track) and runs the real widgets offscreen.
set -euo pipefail

build=${1:-build}
bench="$build/src/gui/importdialog/bench_gui_stall"
[[ -x "$bench" ]] || { echo "missing $bench (build it first)" >&2; exit 1; }

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
python3 "$(dirname "$0")/make_smf_bench_files.py" "$files" --scale 6.25
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'
"$bench" "$files/multi16.mid"
"$bench" "$files/single.mid" | tail -n 1
big=/usr/share/sounds/sf2/FluidR3_GM.sf2
small=/usr/share/sounds/sf2/TimGM6mb.sf2
if [[ -f "$big" && -f "$small" ]]; then
    "$bench" --apply "$big" "$small"
fi
