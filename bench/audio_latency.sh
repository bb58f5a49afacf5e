#!/usr/bin/env bash
# Sound latency and steadiness through a private PulseAudio server (null sink):
#   1. `korrinmusic-cli play` start to its first loud sample, small and large SoundFont;
#   2. a key press on the drawn keyboard to its first loud sample (p50/p95 of many presses);
#   3. the latency the program asks of the server and what the server reports while playing;
#   4. a 60 s melody with two busy loops running: dropouts and onsets against the render;
#   5. the process stopped for 100 ms mid-melody: where the notes after the stall land.
#   bench/audio_latency.sh BUILD_DIR [PRESSES]
# Needs pulseaudio and pulseaudio-utils; the large SoundFont is fluid-soundfont-gm's if present.
set -u
build=$(realpath "${1:-build}")
presses=${2:-60}
root=$(dirname "$(realpath "$0")")/..
cli="$build/src/cli/korrinmusic-cli"
harness="$build/tests/sound/editor_sound_harness"
small=/usr/share/sounds/sf2/TimGM6mb.sf2
large=/usr/share/sounds/sf2/FluidR3_GM.sf2
# shellcheck source=../tests/sound/pulse_server.sh
source "$root/tests/sound/pulse_server.sh"
work=$(mktemp -d)
busy=()
stop_busy() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
    busy=()
}
trap 'stop_busy; pulse_stop; rm -rf "$work"' EXIT
pulse_start "$work" || { echo "cannot start PulseAudio: $PULSE_WHY"; exit 1; }
export PULSE_SINK_UNDER_TEST=$PULSE_SINK QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

summarise() {
    python3 "$root/tests/sound/compare_heard.py" "$1" "$2" --report "$work/report.json" >/dev/null
    python3 - "$work/report.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
devs = sorted(abs(d) for d in r.get("onset_deviation_ms", []))
faults = r["faults"]
print(f"{r['notes_rendered']} notes rendered, {r['notes_heard']} onsets heard; onset deviation "
      f"p95 {devs[int(0.95 * (len(devs) - 1))]:.0f} ms, max {devs[-1]:.0f} ms; "
      f"{sum('dropout' in f for f in faults)} dropouts, "
      f"{sum('does not have' in f for f in faults)} extra onsets (cut notes), "
      f"{sum('pitch' in f for f in faults)} wrong pitches, {r.get('clicks', 0)} clicks")
PY
}

echo "== 1. play start to first note (5 runs each)"
for font in "$small" "$large"; do
    [[ -f "$font" ]] || { echo "$font: not installed"; continue; }
    for run in 1 2 3 4 5; do
        python3 "$root/bench/audio_latency.py" start "$cli" play O4C --soundfont "$font"
    done | python3 -c '
import json, sys
ms = sorted(json.loads(l)["start_to_sound_ms"] for l in sys.stdin)
print(f"{sys.argv[1]}: start to sound {ms} ms, median {ms[len(ms) // 2]} ms")' "$(basename "$font")"
done

echo "== 2. key press on the drawn keyboard to sound ($presses presses)"
if [[ -x "$harness" ]]; then
    python3 "$root/bench/audio_latency.py" keys "$harness" keys "$small" "$presses" 400
else
    echo "no $harness: build the editor_sound_harness target"
fi

echo "== 3. latency asked and got"
# Asked at the start (the keyboard's depth), then while the melody plays (a deeper one);
# a null sink left idle holds a new stream back for up to 2 s first.
"$cli" play 'O4 1C 1D 1E 1F' --speed 0.5 --soundfont "$small" &
player=$!
sleep 3.5
pactl list sink-inputs | grep -E 'Buffer Latency|Sink Latency' | sed 's/^\s*/sink input: /'
grep -E 'Requested tlength|Final latency' "$work/pulse.log" | tail -n 3
wait $player

echo "== 4. 60 s melody with two busy loops"
melody=$(printf 'O4 8C, 8D, 4E 8, 16F 8, 2G, 8A, 4B 8, >8C, <2C 8, %.0s' $(seq 16))
"$cli" render "$melody" --soundfont "$small" --instrument 17 -o "$work/long.wav"
for i in 1 2; do (while :; do :; done) & busy+=($!); done
pulse_record "$work/long.raw"
"$cli" play "$melody" --soundfont "$small" --instrument 17
sleep 0.3
pulse_record_stop
stop_busy
summarise "$work/long.raw" "$work/long.wav"

echo "== 5. the player stopped for 100 ms during the long G"
short='O4 8C, 8D, 4E 8, 16F 8, 2G, 8A, 4B 8, >8C, <2C'
"$cli" render "$short" --soundfont "$small" --instrument 17 -o "$work/short.wav"
pulse_record "$work/stall.raw"
"$cli" play "$short" --soundfont "$small" --instrument 17 --trace >"$work/trace" &
player=$!
# The G starts 1.75 s into the playback; the engine takes a moment to start.
sleep 2.0
kill -STOP $player
sleep 0.1
kill -CONT $player
wait $player
sleep 0.3
pulse_record_stop
summarise "$work/stall.raw" "$work/short.wav"
python3 "$root/tests/sound/compare_heard.py" "$work/stall.raw" "$work/short.wav" | head -n 5
