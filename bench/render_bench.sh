#!/usr/bin/env bash
# Offline rendering speed: korrinmusic-cli render of a 60-second melody against FluidSynth's
# own file renderer (fluidsynth -ni -F) on the same notes written as a MIDI file, with the same
# SoundFont and sample rate, alternating runs; best of 5 each, in milliseconds of wall time.
#   bench/render_bench.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
cli="$build/src/cli/korrinmusic-cli"
bench="$build/bench/bench_sound"
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
command -v fluidsynth >/dev/null || { echo "needs the fluidsynth program (scripts/install-deps)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The editor's opening phrase, twenty times: about 60 s at TEMPO 130.
melody=""
for _ in $(seq 20); do melody+="8O4F#G4A8GF#4E8F#E4D2E"; done
"$bench" midi "$melody" "$work/melody.mid"
length_ms=$("$cli" render "$melody" -o "$work/probe.wav" --soundfont "$soundfont" --trace | tail -1 | cut -d' ' -f1)

ms_now() { echo $(($(date +%s%N) / 1000000)); }
best_ours=999999
best_fluid=999999
for _ in 1 2 3 4 5; do
    start=$(ms_now)
    "$cli" render "$melody" -o "$work/ours.wav" --soundfont "$soundfont" --sample-rate 44100
    t=$(($(ms_now) - start)); ((t < best_ours)) && best_ours=$t
    start=$(ms_now)
    fluidsynth -ni -q -r 44100 -F "$work/fluid.wav" "$soundfont" "$work/melody.mid" >/dev/null 2>&1
    t=$(($(ms_now) - start)); ((t < best_fluid)) && best_fluid=$t
done
ours_bytes=$(stat -c %s "$work/ours.wav")
fluid_bytes=$(stat -c %s "$work/fluid.wav")
read -r ours_s fluid_s ratio < <(awk -v o="$ours_bytes" -v f="$fluid_bytes" -v to="$best_ours" \
    -v tf="$best_fluid" 'BEGIN { printf "%.2f %.2f %.2f\n", (o - 44) / 176400, (f - 44) / 176400, tf / to }')
echo "melody ${length_ms} ms; korrinmusic-cli render ${best_ours} ms (${ours_s} s of audio)," \
     "fluidsynth -F ${best_fluid} ms (${fluid_s} s of audio): speed ratio ${ratio} (target >= 0.9)"
