#!/usr/bin/env bash
# korrinmusic-cli export: the file it writes, read back by `info`, and its failures.
set -u
cli="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cli" export "O4 4C,D" -o "$dir/tune.mid" || fail "export exits 0"
info=$("$cli" info "$dir/tune.mid" --json)
want='{"format":0,"numTracks":1,"division":1000,"tracks":[{"label":"0: KorrinMusic","events":8,"channelEvents":5,"systemEvents":0,"metaEvents":3}]}'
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

for bad in "--tempo 0" "--tempo 256" "--speed 0" "--speed -1" "--instrument 129"; do
    # shellcheck disable=SC2086
    "$cli" export C -o "$dir/bad.mid" $bad 2>/dev/null; status=$?
    [[ $status -eq 2 ]] || fail "$bad: exit $status, want 2"
done
[[ ! -e "$dir/bad.mid" ]] || fail "bad options write no file"

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
echo "all export contract checks passed"
