#!/usr/bin/env bash
# Checks korrinmusic-cli play and render: output, WAV format, note trace, exit statuses.
# play runs in real time through FluidSynth's file driver (no sound card needed); every
# melody here is short.
set -u
cli=$(realpath "$1")
soundfont="$2"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=interrupted_write_helpers.sh
source "$(dirname "$0")/interrupted_write_helpers.sh"

# expect_status DESCRIPTION STATUS COMMAND...: nothing on stdout, one line on stderr
expect_status() {
    local what="$1" expected="$2"; shift 2
    local out status
    out=$("$@" 2>"$work/err"); status=$?
    [[ $status -eq $expected ]] || fail "$what: exit $status, want $expected"
    [[ -z "$out" ]] || fail "$what: unexpected stdout '$out'"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$what: stderr should be one line: $(cat "$work/err")"
}

# u16/u32 FILE OFFSET: little-endian numbers from a WAV header
u16() { od -A n -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
u32() { od -A n -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }

trace_4cdef=$'0.000 60 100\n376.123 60 0\n376.123 62 100\n752.247 62 0\n752.247 64 100\n1128.370 64 0\n1128.370 65 100\n1504.493 65 0'

# render: trace at TEMPO 130 (speed 0.99701...), and a 16-bit stereo WAV of the right length.
out=$("$cli" render "O4 4CDEF" -o "$work/a.wav" --soundfont "$soundfont" --trace) ||
    fail "render: exit $?"
[[ "$out" == "$trace_4cdef" ]] || fail "render --trace: got '$out'"
[[ $(head -c 4 "$work/a.wav") == RIFF ]] || fail "render: not a RIFF file"
[[ $(u16 "$work/a.wav" 22) -eq 2 ]] || fail "render: not stereo"
[[ $(u32 "$work/a.wav" 24) -eq 44100 ]] || fail "render: not 44100 Hz"
[[ $(u16 "$work/a.wav" 34) -eq 16 ]] || fail "render: not 16-bit"
bytes=$(stat -c %s "$work/a.wav")
# 1.5 s of notes and a 1 s tail, in whole 4096-frame chunks
((bytes > 44 + 4 * 44100 * 5 / 2 && bytes < 44 + 4 * 44100 * 3)) || fail "render: $bytes bytes"

"$cli" render O4C -o "$work/b.wav" --soundfont "$soundfont" --sample-rate 22050 ||
    fail "render --sample-rate: exit $?"
[[ $(u32 "$work/b.wav" 24) -eq 22050 ]] || fail "render --sample-rate: rate $(u32 "$work/b.wav" 24)"

out=$(printf 'O4C' | "$cli" render -o "$work/c.wav" --soundfont "$soundfont" --speed 2 --trace)
[[ "$out" == $'0.000 60 100\n250.000 60 0' ]] || fail "render stdin --speed: got '$out'"
out=$("$cli" render "" -o "$work/d.wav" --soundfont "$soundfont" --trace)
[[ "$out" == "0.000 0 0" ]] || fail "render empty: got '$out'"

# play: the same note events at the same times as render, in real time, then exit 0.
start=$(date +%s%N)
out=$("$cli" play "O4 4CDEF" --soundfont "$soundfont" --driver-file "$work/p.wav" --trace \
    --period-size 512) || fail "play: exit $?"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[[ "$out" == "$trace_4cdef" ]] || fail "play --trace: got '$out'"
((elapsed_ms >= 1500)) || fail "play ended after $elapsed_ms ms, before the melody did"
[[ $(u16 "$work/p.wav" 22) -eq 2 ]] || fail "play --driver-file: no stereo WAV written"

out=$("$cli" play "O4C" --soundfont "$soundfont" --driver file --driver-file "$work/q.wav" \
    --tempo 255 --instrument 41 --verbose 2>"$work/verbose")
grep -q "^SoundFont: $soundfont\$" "$work/verbose" || fail "play --verbose: $(cat "$work/verbose")"
grep -q "^Audio driver: file\$" "$work/verbose" || fail "play --verbose names the driver"
# Found rather than given: the SoundFont the environment names, and the driver --driver-file
# chooses.
KORRINMUSIC_SOUNDFONT="$soundfont" "$cli" play "O4C" --driver-file "$work/r.wav" --tempo 255 \
    --verbose >/dev/null 2>"$work/verbose" || fail "play --verbose from the environment: exit $?"
[[ "$(cat "$work/verbose")" == "SoundFont: $soundfont"$'\n'"Audio driver: file" ]] ||
    fail "play --verbose from the environment: $(cat "$work/verbose")"

# Ctrl-C stops at once and exits 130. The signal goes once the synthesizer has started (the
# verbose lines are printed then), so it does not race the SoundFont's loading.
"$cli" play "O4 1C" --speed 0.01 --soundfont "$soundfont" --driver-file "$work/i.wav" \
    --verbose 2>"$work/interrupted" &
pid=$!
for _ in $(seq 600); do
    grep -q "Audio driver" "$work/interrupted" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -INT "$pid"
start=$(date +%s%N)
wait "$pid"; status=$?
stop_ms=$((($(date +%s%N) - start) / 1000000))
[[ $status -eq 130 ]] || fail "play interrupted: exit $status"
((stop_ms < 2000)) || fail "play took $stop_ms ms to stop"

# What is missing is said, on one line, with a non-zero exit.
expect_status "play no driver" 1 "$cli" play O4C --soundfont "$soundfont" --driver no-such-driver
grep -q "no-such-driver" "$work/err" || fail "play names the failed driver: $(cat "$work/err")"
expect_status "play no soundfont" 1 "$cli" play O4C --soundfont "$work/none.sf2" --driver file \
    --driver-file "$work/none.wav"
grep -q "fluid-soundfont-gm" "$work/err" || fail "play says what to install: $(cat "$work/err")"
expect_status "render no soundfont" 1 "$cli" render O4C -o "$work/e.wav" --soundfont "$work/none.sf2"
# A file that is no SoundFont: one line of ours, nothing printed by FluidSynth's helper libraries.
head -c 4096 /dev/urandom >"$work/garbage.sf2"
expect_status "play garbage soundfont" 1 "$cli" play O4C --soundfont "$work/garbage.sf2" \
    --driver-file "$work/g.wav"
expect_status "render garbage soundfont" 1 "$cli" render O4C -o "$work/g.wav" \
    --soundfont "$work/garbage.sf2"
expect_status "render unwritable" 1 "$cli" render O4C -o "$work/no/such/dir.wav" --soundfont "$soundfont"

expect_status "render without -o" 2 "$cli" render O4C
expect_status "tempo 0" 2 "$cli" render O4C -o "$work/f.wav" --tempo 0
expect_status "tempo 256" 2 "$cli" play O4C --tempo 256
expect_status "tempo not a number" 2 "$cli" play O4C --tempo fast
expect_status "speed 0" 2 "$cli" render O4C -o "$work/f.wav" --speed 0
expect_status "speed negative" 2 "$cli" play O4C --speed -1
expect_status "tempo and speed" 2 "$cli" play O4C --tempo 130 --speed 1
expect_status "instrument 0" 2 "$cli" play O4C --instrument 0
expect_status "instrument 129" 2 "$cli" render O4C -o "$work/f.wav" --instrument 129
expect_status "period size" 2 "$cli" play O4C --period-size 32
expect_status "sample rate" 2 "$cli" render O4C -o "$work/f.wav" --sample-rate 100

expect_status "speed below 0.01" 2 "$cli" render O4C -o "$work/f.wav" --speed 0.009
expect_status "speed 1e-30" 2 "$cli" render O4C -o "$work/f.wav" --speed 1e-30
expect_status "speed above 100" 2 "$cli" play O4C --speed 100.5
expect_status "trace to the WAV's stdout" 2 "$cli" render O4C -o - --trace
# The file driver never picks a file name of its own.
(cd "$work" && expect_status "driver file without a file" 2 "$cli" play O4C --driver file)
(cd "$work" && KORRINMUSIC_AUDIO_DRIVER=file expect_status "file driver by environment" 2 \
    "$cli" play O4C --soundfont "$soundfont")
[[ ! -e "$work/fluidsynth.wav" ]] || fail "play --driver file wrote ./fluidsynth.wav"

# More than 24 hours of sound: refused before anything is written.
expect_status "render too long" 1 "$cli" render "$(printf ']%.0s' {1..100})C" -o "$work/long.wav" \
    --soundfont "$soundfont"
grep -q "24 hours" "$work/err" || fail "render too long: $(cat "$work/err")"
[[ ! -e "$work/long.wav" ]] || fail "render too long wrote a file"

# A WAV file holds 4 GiB: 5.6 hours at 96 kHz are refused before anything is written.
expect_status "render beyond 4 GiB" 1 "$cli" render "1$(printf 'C%.0s' {1..100})" --speed 0.01 \
    --sample-rate 96000 -o "$work/huge.wav" --soundfont "$soundfont"
grep -q "4 GiB" "$work/err" || fail "render beyond 4 GiB: $(cat "$work/err")"
compgen -G "$work/huge.wav*" >/dev/null && fail "render beyond 4 GiB left a file"

# -o -: the same WAV on standard output.
"$cli" render O4C -o - --soundfont "$soundfont" | cat >"$work/stdout.wav" || fail "render -o -"
"$cli" render O4C -o "$work/file.wav" --soundfont "$soundfont"
cmp -s "$work/stdout.wav" "$work/file.wav" || fail "render -o - differs from the file"

# Targets that are not plain writable files are refused and left as they were; a symlink leads
# to the file that is written.
mkfifo "$work/fifo.wav"
printf 'keep' >"$work/readonly.wav" && chmod 0444 "$work/readonly.wav"
for target in fifo.wav readonly.wav; do
    expect_status "render to $target" 1 "$cli" render O4C -o "$work/$target" --soundfont "$soundfont"
done
[[ -p "$work/fifo.wav" && $(cat "$work/readonly.wav") == keep ]] || fail "refused targets changed"
ln -s file.wav "$work/link.wav"
"$cli" render O4D -o "$work/link.wav" --soundfont "$soundfont" || fail "render to a symlink"
[[ -L "$work/link.wav" && $(head -c 4 "$work/file.wav") == RIFF ]] || fail "symlink not followed"
cmp -s "$work/stdout.wav" "$work/file.wav" && fail "the file behind the symlink was not rewritten"

# A signal during a long render removes the temporary file, leaves the old WAV as it was, and
# ends with 130 (SIGINT) or 143 (SIGTERM).
for signal in INT TERM; do
    cp "$work/stdout.wav" "$work/old.wav"
    interrupted_write "$signal" "$work/old.wav" "$work/stdout.wav" /dev/null \
        "$cli" render "1$(printf 'C%.0s' {1..40})" --speed 0.01 -o "$work/old.wav" \
        --soundfont "$soundfont"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all play/render checks passed"
