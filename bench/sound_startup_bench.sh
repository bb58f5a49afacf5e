#!/usr/bin/env bash
# Time to first sound with each SoundFont: from launching `korrinmusic-cli play` (the file
# driver, so that no sound card is needed) to its first note event, which is the SoundEngine
# start the editor runs on its background thread plus the playback's start; the whole of a
# one-note `korrinmusic-cli render`, with the processor time it takes (user and system; on a
# busy machine the steadier figure); and the peak memory of the play. Best and median of 5
# runs each, in milliseconds.
#   bench/sound_startup_bench.sh [BUILD_DIR] [SOUNDFONT...]
# Without SoundFonts: TimGM6mb and FluidR3_GM (package fluid-soundfont-gm), those installed.
set -euo pipefail
build="${1:-build}"
shift || true
cli="$build/src/cli/korrinmusic-cli"
soundfonts=("$@")
if ((${#soundfonts[@]} == 0)); then
    for candidate in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2; do
        [[ -f $candidate ]] && soundfonts+=("$candidate")
    done
fi
((${#soundfonts[@]} > 0)) || { echo "no SoundFont: install timgm6mb-soundfont or fluid-soundfont-gm"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=5

ns_now() { date +%s%N; }
# Best and median of the numbers given.
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "best %d ms, median %d ms", v[1], v[int((NR + 1) / 2)] }'; }

for soundfont in "${soundfonts[@]}"; do
    play_ms=()
    render_ms=()
    render_cpu_ms=()
    memory_kb=0
    for _ in $(seq "$runs"); do
        start=$(ns_now)
        first=$( (/usr/bin/time -f '%M' -o "$work/rss" "$cli" play "O4 8C" --speed 1 --soundfont "$soundfont" \
            --driver file --driver-file "$work/play.wav" --trace) |
            { read -r _ && echo $((($(ns_now) - start) / 1000000)); cat >/dev/null; })
        play_ms+=("$first")
        memory_kb=$(cat "$work/rss")
        start=$(ns_now)
        /usr/bin/time -f '%U %S' -o "$work/cpu" \
            "$cli" render "O4 8C" --speed 1 --soundfont "$soundfont" -o "$work/render.wav"
        render_ms+=($((($(ns_now) - start) / 1000000)))
        render_cpu_ms+=("$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu")")
    done
    echo "$(basename "$soundfont") ($(($(stat -L -c %s "$soundfont") / 1048576)) MiB):" \
         "play to first note $(summary "${play_ms[@]}");" \
         "one-note render $(summary "${render_ms[@]}")," \
         "processor $(summary "${render_cpu_ms[@]}");" \
         "play peak memory $((memory_kb / 1024)) MiB"
done
