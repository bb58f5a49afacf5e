#!/usr/bin/env bash
# The sound path's figures: real-time accuracy through the file driver, the playback thread's
# CPU during long notes, the time Stop takes (also during a flood of 0 ms notes, with the
# memory it takes), and offline render speed against fluidsynth -F.
# About 30 s.
#   bench/sound_bench.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
here=$(dirname "$0")
"$build/bench/bench_sound" accuracy
"$build/bench/bench_sound" cpu
"$build/bench/bench_sound" stop
"$build/bench/bench_sound" flood
"$here/render_bench.sh" "$build"
