#!/usr/bin/env bash
# Starts the real korrinmusic under Xvfb, imports a small two-track MIDI file through the
# インポートSMF button and the open-file dialog, as a user would, and saves the import dialog as
# a PNG: once as it opens, once more with 正確に変換 ticked when a second file is named, and
# widened to show the track list and the compare roll when a third is named.
#   tests/screenshot_import.sh [BUILD_DIR] [OUTPUT.png] [FAITHFUL_OUTPUT.png] [WIDE_OUTPUT.png]
# Needs xdotool, xwd (x11-apps) and netpbm besides Xvfb.
set -euo pipefail

build=${1:-build}
output=${2:-korrinmusic-import.png}
faithful_output=${3:-}
wide_output=${4:-}
program="$build/src/gui/korrinmusic"
[[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwdtopnm pnmtopng; do
    command -v "$tool" >/dev/null ||
        { echo "missing $tool: apt-get install xvfb xdotool x11-apps netpbm" >&2; exit 1; }
done
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
program=$(absolute "$program")
output=$(absolute "$output")
[[ -z "$faithful_output" ]] || faithful_output=$(absolute "$faithful_output")
[[ -z "$wide_output" ]] || wide_output=$(absolute "$wide_output")

work=$(mktemp -d)
# A settings and state folder of its own: a recovery copy or settings of the user's own editor
# must not change what the picture shows.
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
# A format-1 file, 480 ticks a quarter note: a tempo track (120 BPM) and a violin melody
# named in Japanese, "twinkle, twinkle" in quarter and half notes on channel 0.
name=$(printf 'メロディー' | od -An -tx1 | tr -d ' \n')
melody=""
for note in 3c 3c 43 43 45 45; do melody+="00 90 $note 64 83 60 80 $note 00 "; done
melody+="00 90 43 64 87 40 80 43 00 "
for note in 41 41 40 40 3e 3e; do melody+="00 90 $note 64 83 60 80 $note 00 "; done
melody+="00 90 3c 64 87 40 80 3c 00 "
midi="$work/twinkle.mid"
{
    bytes "4d546864 00000006 0001 0002 01e0"
    chunk MTrk "00 ff 51 03 07a120 00 ff 2f 00"
    chunk MTrk "00 ff 03 $(printf '%02x' $((${#name} / 2))) $name 00 c0 28 $melody 00 ff 2f 00"
} >"$midi"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
export DISPLAY=$display

# The file driver keeps the program from warning about a missing sound card over the editor.
(cd "$work" && QT_QPA_PLATFORM=xcb KORRINMUSIC_AUDIO_DRIVER=file \
    exec timeout 60 "$program" >/dev/null 2>&1) &
pids+=($!)

# window TITLE_REGEX: the id of the visible window with that title, once it shows. Qt creates and
# drops helper windows meanwhile, so a search can fail on one that just went away: ask again.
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
editor=$(window '^Musicコマンドエディタ$')
sleep 0.5
# インポートSMF: 117,6 and 122x20 in the editor's content, below a 19-pixel menu bar.
xdotool mousemove --window "$editor" 178 35 click 1
window '^Standard MIDIファイルを開く$' >/dev/null
# Let the dialog settle (Qt may replace its first window), then type into whatever has the
# focus: the dialog's file name field.
sleep 0.8
chooser=$(window '^Standard MIDIファイルを開く$')
xdotool windowfocus "$chooser" 2>/dev/null || true
xdotool type --delay 5 "$midi"
xdotool key Return
dialog=$(window '^Standard Midi File$')
sleep 0.8

capture() {
    rm -f "$2"
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
    [[ -s "$2" ]] || { echo "no screenshot was written" >&2; exit 1; }
    echo "saved $2"
}
capture "$dialog" "$output"
if [[ -n "$faithful_output" ]]; then
    # 正確に変換 sits at 10,400 in the dialog.
    xdotool mousemove --window "$dialog" 20 410 click 1
    sleep 0.5
    capture "$dialog" "$faithful_output"
fi
if [[ -n "$wide_output" ]]; then
    # The list ends at x = 870 and the compare roll under it at y = 438.
    xdotool windowsize "$dialog" 880 440
    sleep 0.5
    capture "$dialog" "$wide_output"
fi
