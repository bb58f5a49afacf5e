#!/usr/bin/env bash
# Starts the real korrinmusic under Xvfb, lets the welcome window close, and saves the editor
# window as a PNG so anyone can look at it.
#   tests/screenshot.sh [BUILD_DIR] [OUTPUT.png] [MELODY_FILE]
# With MELODY_FILE the editor shows that file's music string instead of its starting one.
set -euo pipefail

build=${1:-build}
output=${2:-korrinmusic-editor.png}
file=()
if [[ -n "${3:-}" ]]; then
    file=("$(realpath "$3")")
fi
program="$build/src/gui/korrinmusic"
[[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
case "$output" in /*) ;; *) output="$PWD/$output" ;; esac

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# A settings and state folder of its own: a recovery copy or settings of the user's own editor
# must not change what the picture shows.
home=$(mktemp -d)
export XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done

rm -f "$output"
# KORRIN_SCREENSHOT makes the program grab its editor a second after it opened, then quit.
DISPLAY=$display QT_QPA_PLATFORM=xcb KORRIN_SCREENSHOT="$output" \
    timeout 30 "$program" "${file[@]}" >/dev/null 2>&1
[[ -s "$output" ]] || { echo "no screenshot was written" >&2; exit 1; }
echo "saved $output"
