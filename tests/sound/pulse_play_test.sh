#!/usr/bin/env bash
# Sound through a real audio server: a private PulseAudio server with a null sink, played by
# `korrinmusic-cli play` and by the editor's Play, both on the program's default driver path
# (no --driver). What reached the sink (its monitor, recorded with parec) must be the offline
# render's notes: same pitches, onsets in the same places once aligned on the first, no
# silence inside a note, no clicks (compare_heard.py).
#   pulse_play_test.sh CLI SOUNDFONT [EDITOR_HARNESS]
# Exits 77 (skipped) when the server cannot start here.
set -u
cli=$(realpath "$1")
soundfont="$2"
harness=${3:+$(realpath "$3")}
here=$(dirname "$(realpath "$0")")
# shellcheck source=pulse_server.sh
source "$here/pulse_server.sh"
work=$(mktemp -d)
trap 'pulse_stop; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! pulse_start "$work"; then
    echo "SKIP: $PULSE_WHY"
    exit 77
fi
# The editor's settings and recovery copies stay in the test's folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'

# A rest before every note, so that each onset stands out; a drawbar organ holds its level,
# so that a gap inside a note shows.
melody='O4 8C, 8D, 4E 8, 16F 8, 2G, 8A, 4B 8, >8C, <2C'
instrument=17
speed=1.5
"$cli" render "$melody" --soundfont "$soundfont" --instrument $instrument --speed $speed \
    -o "$work/render.wav" || fail "render: exit $?"

# listen NAME COMMAND...: records the sink while COMMAND plays, then compares. A shared virtual
# machine starves the server or the recorder now and then for a period or two (5-10 ms), which
# the recording shows as a brief dip that was never played: those are counted, not failed.
# Every note's pitch and place, silences of 30 ms or more and clicks are checked, and a
# recording with faults is made again, up to three times; a fault of the program shows on every
# one.
listen() {
    local name=$1
    shift
    local attempt faults
    for attempt in 1 2 3; do
        pulse_record "$work/$name.raw" || { fail "$name: the recorder did not connect"; return; }
        "$@" 2>"$work/$name.err"
        local status=$?
        sleep 0.3 # what the server still holds reaches the monitor
        pulse_record_stop
        if [[ $status -ne 0 ]]; then
            fail "$name: exit $status: $(cat "$work/$name.err")"
            return
        fi
        grep -q pulseaudio "$work/$name.err" ||
            { fail "$name: not on the pulseaudio driver: $(cat "$work/$name.err")"; return; }
        echo "$name (recording $attempt): $(python3 "$here/compare_heard.py" "$work/$name.raw" \
            "$work/render.wav" --rate "$PULSE_RATE" --min-dropout-ms 30 --allow-brief-dips \
            --report "$work/$name.json" | tail -n 1)"
        faults=$(python3 -c 'import json, sys; f = json.load(open(sys.argv[1]))["faults"]; print("; ".join(f[:8]) + (f"; ... {len(f)} faults" if len(f) > 8 else ""))' "$work/$name.json")
        [[ -z "$faults" ]] && return
        echo "$name (recording $attempt): $faults"
    done
    fail "$name: faults in every recording; the last: $faults"
}

listen cli "$cli" play "$melody" --soundfont "$soundfont" --instrument $instrument \
    --speed $speed --verbose
if [[ -n "$harness" ]]; then
    listen editor "$harness" play "$soundfont" $instrument $speed "$melody"
fi

# The analysis itself: a recording with a gap cut into a note, or its notes moved, fails.
python3 - "$work/cli.raw" "$work/cut.raw" "$work/late.raw" <<'EOF'
import sys, json
data = open(sys.argv[1], "rb").read()
with open(sys.argv[1].replace(".raw", ".json")) as f:
    start = int(json.load(f)["start_in_recording_ms"] * 44.1) * 4
# 60 ms of silence half way through the long G (1165 ms after the first onset, 670 ms long).
at = start + int(1.45 * 44100) * 4
open(sys.argv[2], "wb").write(data[:at] + bytes(60 * 176) + data[at + 60 * 176:])
# Everything from the G on, 60 ms late.
at = start + int(1.10 * 44100) * 4
open(sys.argv[3], "wb").write(data[:at] + bytes(60 * 176) + data[at:])
EOF
for broken in cut late; do
    if python3 "$here/compare_heard.py" "$work/$broken.raw" "$work/render.wav" --min-dropout-ms 30 \
        --allow-brief-dips >/dev/null; then
        fail "the analysis passed the $broken recording"
    fi
done

[[ $failures -eq 0 ]] && echo "all pulse checks passed"
exit $((failures > 0))
