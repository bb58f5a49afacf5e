#!/usr/bin/env bash
# Start-up time under Xvfb: from process start to the first paint of the welcome window,
# against the first paint of a minimal Qt Widgets window measured in the same run.
#   bench/first_paint.sh [BUILD_DIR] [RUNS]
# Runs the two programs alternately RUNS times (default 15) and prints the medians and their
# ratio. The target is korrinmusic <= 1.5 x minimal.
set -euo pipefail

build=${1:-build}
runs=${2:-15}
app="$build/src/gui/korrinmusic"
minimal="$build/src/gui/bench_minimal_window"
for program in "$app" "$minimal"; do
    [[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
sleep 0.3

# Milliseconds from the fork to the program's first paint.
measure() {
    local start end
    start=$(date +%s%N)
    end=$(DISPLAY=$display QT_QPA_PLATFORM=xcb KORRIN_STARTUP_PROBE=exit "$1" 2>/dev/null |
        awk '/^first-paint/ {print $2}')
    [[ -n "$end" ]] || { echo "no paint from $1" >&2; exit 1; }
    echo $(((end - start) / 1000))
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# One warm-up run each, so neither pays for a cold disk cache alone.
measure "$minimal" >/dev/null
measure "$app" >/dev/null
app_us=()
minimal_us=()
for _ in $(seq "$runs"); do
    minimal_us+=("$(measure "$minimal")")
    app_us+=("$(measure "$app")")
done
m=$(printf '%s\n' "${minimal_us[@]}" | median)
a=$(printf '%s\n' "${app_us[@]}" | median)
awk -v m="$m" -v a="$a" -v runs="$runs" 'BEGIN {
    printf "minimal Qt window first paint: median %.1f ms (%d runs)\n", m / 1000, runs
    printf "korrinmusic welcome first paint: median %.1f ms\n", a / 1000
    printf "ratio: %.2f (target <= 1.50)\n", a / m
}'
