#!/usr/bin/env bash
# korrinmusic-cli export: the file it writes, read back by `info`, and its failures.
set -u
cli=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=interrupted_write_helpers.sh
source "$(dirname "$0")/interrupted_write_helpers.sh"

"$cli" export "O4 4C,D" -o "$dir/tune.mid" || fail "export exits 0"
info=$("$cli" info "$dir/tune.mid" --json)
want='{"format":0,"numTracks":1,"division":480,"tracks":[{"label":"0: KorrinMusic","events":8,"channelEvents":5,"systemEvents":0,"metaEvents":3,"channels":[{"channel":0,"notes":2}]}]}'
[[ "$info" == "$want" ]] || fail "exported file reads back: $info"

printf 'CDE' | "$cli" export -o "$dir/stdin.mid" --speed 2 --instrument 41 || fail "stdin export"
[[ -s "$dir/stdin.mid" ]] || fail "stdin export wrote nothing"

err=$("$cli" export "LLLLLC O4C" -o "$dir/skip.mid" 2>&1 >/dev/null)
[[ "$err" == *"1 note(s) outside MIDI 0-127"* ]] || fail "skipped notes are reported: $err"

err=$("$cli" export C -o "$dir/missing/tune.mid" 2>&1); status=$?
[[ $status -eq 1 ]] || fail "unwritable target: exit $status"
[[ "$err" == *"$dir/missing/tune.mid"*"No such file or directory"* ]] || fail "message: $err"

mkdir "$dir/folder"
"$cli" export C -o "$dir/folder" 2>/dev/null && fail "a folder as target must fail"
[[ -z "$(ls "$dir/folder")" && $(ls "$dir" | wc -l) -eq 4 ]] || fail "no temporary file left: $(ls "$dir")"

for bad in "--tempo 0" "--tempo 256" "--speed 0" "--speed -1" "--speed 0.009" "--speed 100.1" \
    "--speed 1e-14" "--instrument 129"; do
    # shellcheck disable=SC2086
    "$cli" export C -o "$dir/bad.mid" $bad 2>/dev/null; status=$?
    [[ $status -eq 2 ]] || fail "$bad: exit $status, want 2"
done
[[ ! -e "$dir/bad.mid" ]] || fail "bad options write no file"

for edge in 0.01 100; do
    "$cli" export C -o "$dir/edge.mid" --speed "$edge" || fail "--speed $edge: exit $?"
done
rm -f "$dir/edge.mid"

# -o - writes the same file to standard output.
"$cli" export "O4 4C,D" -o - >"$dir/stdout.mid" || fail "export -o -: exit $?"
cmp -s "$dir/stdout.mid" "$dir/tune.mid" || fail "export -o - differs from the file"
rm "$dir/stdout.mid"

# More than 24 hours of sound: refused before anything is written.
err=$("$cli" export "$(printf ']%.0s' {1..100})C" -o "$dir/long.mid" 2>&1); status=$?
[[ $status -eq 1 && "$err" == *"24 hours"* ]] || fail "too long: exit $status, '$err'"
"$cli" export "$(printf 'C%.0s' {1..2000})" --speed 0.01 -o "$dir/long.mid" 2>/dev/null &&
    fail "2000 notes of 50 s each are over 24 hours"
[[ ! -e "$dir/long.mid" ]] || fail "a too long melody wrote a file"

# Targets that are not plain writable files are refused and left as they were.
mkdir "$dir/targets"
cd "$dir/targets" || exit 1
mkfifo fifo
printf 'keep' >readonly && chmod 0444 readonly
printf 'old' >real.mid && chmod 0640 real.mid
ln -s real.mid link.mid
if [[ $(id -u) -eq 0 ]]; then
    mknod device c 1 3
else
    echo "SKIP: device node target (needs root)"
fi
for target in fifo readonly device; do
    [[ -e $target ]] || continue
    before=$(stat -c '%F %a %s' "$target")
    err=$("$cli" export C -o "$target" 2>&1); status=$?
    [[ $status -eq 1 ]] || fail "$target: exit $status"
    [[ "$err" == *"'$target'"* ]] || fail "$target: message '$err'"
    [[ $(stat -c '%F %a %s' "$target") == "$before" ]] || fail "$target was changed"
done
[[ $(cat readonly) == keep ]] || fail "read-only file overwritten"
"$cli" export "O4 4C,D" -o link.mid || fail "symlink target: exit $?"
[[ -L link.mid ]] || fail "the symlink was replaced"
cmp -s real.mid "$dir/tune.mid" || fail "the file behind the symlink was not written"
[[ $(stat -c %a real.mid) == 640 ]] || fail "mode not kept: $(stat -c %a real.mid)"
ls -A | grep -q tmp && fail "temporary files left: $(ls -A)"
cd - >/dev/null || exit 1

# A signal during the write removes the temporary file and leaves the old target as it was.
# Notes of no length: the file is large, the melody short.
{ printf '%.0s[' {1..20}; head -c 20000000 /dev/zero | tr '\0' C; } >"$dir/zero.txt"

# The file is streamed: peak memory stays within 10 bytes per byte of text (the text, the
# parser's copy, a buffer), however many notes.
if [[ -x /usr/bin/time ]]; then
    small=$(/usr/bin/time -f %M "$cli" export C -o "$dir/small.mid" 2>&1)
    large=$(/usr/bin/time -f %M "$cli" export -o "$dir/large.mid" <"$dir/zero.txt" 2>&1)
    (((large - small) * 1024 <= 10 * $(stat -c %s "$dir/zero.txt"))) ||
        fail "export of 20 MB took $((large - small)) KiB more than of one note"
    rm -f "$dir/small.mid" "$dir/large.mid"
else
    echo "SKIP: peak memory of export (no /usr/bin/time)"
fi
for signal in INT TERM; do
    cp "$dir/tune.mid" "$dir/old.mid"
    interrupted_write "$signal" "$dir/old.mid" "$dir/tune.mid" "$dir/zero.txt" \
        "$cli" export -o "$dir/old.mid"
done
# A signal also ends a write to a pipe that nobody reads.
mkfifo "$dir/pipe"
"$cli" export -o - <"$dir/zero.txt" >"$dir/pipe" 2>/dev/null &
pid=$!
exec 3<"$dir/pipe"
for ((i = 0; i < 20000; i++)); do
    [[ $(cat "/proc/$pid/wchan" 2>/dev/null) == *pipe_write ]] && break
    sleep 0.005
done
kill -INT "$pid"
for ((i = 0; i < 2000; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
done
kill -0 "$pid" 2>/dev/null && { fail "SIGINT does not end a blocked write to stdout"; kill -KILL "$pid"; }
wait "$pid"; status=$?
exec 3<&-
[[ $status -eq 130 ]] || fail "SIGINT during a blocked write to stdout: exit $status"
# A signal while standard input is still being read ends the command as a signal does.
mkfifo "$dir/in"
"$cli" export -o "$dir/never.mid" <"$dir/in" 2>/dev/null &
pid=$!
exec 4>"$dir/in"
for ((i = 0; i < 20000; i++)); do
    [[ $(cat "/proc/$pid/wchan" 2>/dev/null) == *pipe_read* ]] && break
    sleep 0.005
done
kill -TERM "$pid"
wait "$pid"; status=$?
exec 4>&-
[[ $status -eq 143 ]] || fail "SIGTERM while reading standard input: exit $status"
[[ ! -e "$dir/never.mid" ]] || fail "SIGTERM while reading standard input wrote a file"
rm -f "$dir/zero.txt" "$dir/old.mid" "$dir/err" "$dir/pipe" "$dir/in"

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
echo "all export contract checks passed"
