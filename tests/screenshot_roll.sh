#!/usr/bin/env bash
# Starts the real korrinmusic under Xvfb on a small two-track MIDI file, takes the import
# dialog's result with OK as a user would, opens the piano roll with Ctrl+R, steps the caret
# onto a note (Alt+Right), zooms out with Ctrl+wheel and saves the roll window as a PNG.
#   tests/screenshot_roll.sh [BUILD_DIR] [OUTPUT.png]
# Needs xdotool, xwd (x11-apps) and netpbm besides Xvfb.
set -euo pipefail

build=${1:-build}
output=${2:-korrinmusic-piano-roll.png}
program="$build/src/gui/korrinmusic"
[[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwdtopnm pnmtopng; do
    command -v "$tool" >/dev/null ||
        { echo "missing $tool: apt-get install xvfb xdotool x11-apps netpbm" >&2; exit 1; }
done
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
program=$(absolute "$program")
output=$(absolute "$output")

work=$(mktemp -d)
# Settings and state of its own: the user's window places and recovery copies stay out.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# bytes HEX...: writes the bytes the hex digits spell
bytes() { printf '%b' "$(echo "$*" | tr -d ' \n' | sed 's/../\\x&/g')"; }
# chunk TYPE HEX...: a chunk with its 32-bit length
chunk() {
    local type=$1; shift
    local body; body=$(echo "$*" | tr -d ' \n')
    printf '%s' "$type"
    bytes "$(printf '%08x' $((${#body} / 2)))$body"
}
# note PITCH TICKS: a note-on, then its note-off TICKS later (a one- or two-byte delta)
note() {
    local delta
    if (($2 < 128)); then delta=$(printf '%02x' "$2")
    else delta=$(printf '%02x%02x' $((0x80 | ($2 >> 7))) $(($2 & 0x7f))); fi
    echo "00 90 $1 64 $delta 80 $1 00 "
}
# A format-1 file, 480 ticks a quarter note: a tempo track (120 BPM) and a flute melody:
# "twinkle, twinkle" in quarters and halves, then a run of eighths up and down.
melody=""
for n in 3c 3c 43 43 45 45; do melody+=$(note $n 480); done
melody+=$(note 43 960)
for n in 41 41 40 40 3e 3e; do melody+=$(note $n 480); done
melody+=$(note 3c 960)
for n in 3c 3e 40 41 43 45 47 48 47 45 43 41 40 3e; do melody+=$(note $n 240); done
melody+=$(note 3c 1920)
midi="$work/melody.mid"
{
    bytes "4d546864 00000006 0001 0002 01e0"
    chunk MTrk "00 ff 51 03 07a120 00 ff 2f 00"
    chunk MTrk "00 c0 49 $melody 00 ff 2f 00"
} >"$midi"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
export DISPLAY=$display

# The file driver keeps the program from warning about a missing sound card.
(cd "$work" && QT_QPA_PLATFORM=xcb KORRINMUSIC_AUDIO_DRIVER=file \
    exec timeout 60 "$program" "$midi" >/dev/null 2>&1) &
pids+=($!)

# window TITLE_REGEX: the id of the visible window with that title, once it shows.
window() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window '$1' appeared" >&2
    return 1
}
dialog=$(window '^Standard Midi File$')
sleep 0.8
# OK (ConvPB): 290,400 and 80x20 in the dialog.
xdotool mousemove --window "$dialog" 330 410 click 1
editor=$(window '^Musicコマンドエディタ')
sleep 0.5
# No window manager runs: the focus is given by hand, and keys go to the focused window.
xdotool windowfocus --sync "$editor"
xdotool key ctrl+r
roll=$(window "^ピアノロール$")
xdotool windowfocus --sync "$editor"
xdotool key ctrl+Home alt+Right alt+Right alt+Right alt+Right
sleep 0.3
# Ctrl+wheel down over the roll, three steps: the whole melody in view.
xdotool mousemove --window "$roll" 300 150 keydown ctrl click --repeat 3 --delay 50 5 keyup ctrl
sleep 1

rm -f "$output"
xwd -silent -id "$roll" | xwdtopnm 2>/dev/null | pnmtopng >"$output"
[[ -s "$output" ]] || { echo "no screenshot was written" >&2; exit 1; }
echo "saved $output"
