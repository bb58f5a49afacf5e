#!/usr/bin/env bash
# korrinmusic-cli save, and --file of parse, export, render and play: the melody file's bytes,
# where its tempo and instrument apply, and the failures.
set -u
cli=$(realpath "$1")
soundfont="$2"
# shellcheck source=smf_contract_helpers.sh
source "$(dirname "$0")/smf_contract_helpers.sh"

# same_output DESCRIPTION "COMMAND A" "COMMAND B": both exit 0 and print the same bytes
same_output() {
    local what="$1"
    bash -c "$2" >"$work/a.out" 2>/dev/null || fail "$what: '$2' exit $?"
    bash -c "$3" >"$work/b.out" 2>/dev/null || fail "$what: '$3' exit $?"
    cmp -s "$work/a.out" "$work/b.out" || fail "$what: '$2' and '$3' differ"
}

# --- save: the exact bytes --------------------------------------------------------------------
"$cli" save "O4 4CDE" -o "$work/t.kmus" --tempo 100 --instrument 41 || fail "save: exit $?"
printf '#korrinmusic 1 tempo=100 instrument=41\nO4 4CDE' | cmp -s - "$work/t.kmus" ||
    fail "save wrote '$(cat "$work/t.kmus")'"
# Standard input is kept byte for byte: CR LF, Japanese, no line end added or taken.
music=$'ド レ\r\nO4 C\rD\n\n'
for dash in "" "-"; do
    # shellcheck disable=SC2086
    printf '%s' "$music" | "$cli" save $dash -o "$work/in.kmus" || fail "save stdin '$dash': exit $?"
    { printf '#korrinmusic 1 tempo=130 instrument=1\n'; printf '%s' "$music"; } |
        cmp -s - "$work/in.kmus" || fail "save stdin '$dash' wrote '$(cat -A "$work/in.kmus")'"
done
same_output "save -o -" "'$cli' save 'O4 4CDE' -o - --tempo 100 --instrument 41" "cat '$work/t.kmus'"
"$cli" save C -o "$work/fraction.kmus" --tempo 100.7 || fail "save --tempo 100.7: exit $?"
grep -q '^#korrinmusic 1 tempo=100 ' "$work/fraction.kmus" || fail "a TEMPO's fraction is dropped"

for bad in "--tempo 0" "--tempo 256" "--tempo fast" "--instrument 0" "--instrument 129"; do
    # shellcheck disable=SC2086
    expect_error "save $bad" 2 "" "$cli" save C -o "$work/bad.kmus" $bad
done
expect_error "save without -o" 2 "output" "$cli" save C
[[ ! -e "$work/bad.kmus" ]] || fail "bad options wrote a file"
expect_error "save into a missing folder" 1 "$work/missing/t.kmus.*No such file or directory" \
    "$cli" save C -o "$work/missing/t.kmus"
mkdir "$work/folder"
expect_error "save onto a folder" 1 "Is a directory" "$cli" save C -o "$work/folder"
cp "$work/t.kmus" "$work/keep.kmus" && chmod 444 "$work/keep.kmus"
expect_error "save onto a read-only file" 1 "read-only" "$cli" save D -o "$work/keep.kmus"
cmp -s "$work/t.kmus" "$work/keep.kmus" || fail "a refused save changed the file"

# --- --file: the music, and the tempo and instrument unless the command line gives them -------
printf 'O4 4C\r\nD' >"$work/plain.txt"
same_output "parse --file melody" "'$cli' parse --file '$work/t.kmus'" "'$cli' parse 'O4 4CDE'"
same_output "parse --file text" "'$cli' parse --file '$work/plain.txt'" "'$cli' parse <'$work/plain.txt'"
same_output "parse --file -" "'$cli' parse --file - <'$work/t.kmus'" "'$cli' parse 'O4 4CDE'"
same_output "export --file" "'$cli' export --file '$work/t.kmus' -o -" \
    "'$cli' export 'O4 4CDE' --tempo 100 --instrument 41 -o -"
same_output "export --file --instrument" "'$cli' export --file '$work/t.kmus' --instrument 1 -o -" \
    "'$cli' export 'O4 4CDE' --tempo 100 -o -"
same_output "export --file --tempo" "'$cli' export --file '$work/t.kmus' --tempo 130 -o -" \
    "'$cli' export 'O4 4CDE' --instrument 41 -o -"
same_output "export --file --speed" "'$cli' export --file '$work/t.kmus' --speed 2 -o -" \
    "'$cli' export 'O4 4CDE' --speed 2 --instrument 41 -o -"
same_output "export --file text" "'$cli' export --file '$work/plain.txt' -o -" \
    "'$cli' export -o - <'$work/plain.txt'"
"$cli" export --file "$work/t.kmus" -o "$work/t.mid" || fail "export --file -o FILE: exit $?"
cmp -s "$work/t.mid" <("$cli" export "O4 4CDE" --tempo 100 --instrument 41 -o -) ||
    fail "export --file -o FILE"

# A value out of range is held at its bound, with a warning; the command still does its work.
printf '#korrinmusic 1 tempo=300 future=yes\nO4 C' >"$work/odd.kmus"
"$cli" export --file "$work/odd.kmus" -o - >"$work/odd.mid" 2>"$work/err" || fail "odd: exit $?"
grep -q "warning: $work/odd.kmus: tempo 300 is outside 1-255; using 255" "$work/err" ||
    fail "odd tempo warning: $(cat "$work/err")"
grep -q "no instrument given; using 1" "$work/err" || fail "no instrument warning: $(cat "$work/err")"
cmp -s "$work/odd.mid" <("$cli" export "O4 C" --tempo 255 -o -) || fail "odd tempo not held at 255"
printf 'O4 C\xff\xfeD' >"$work/latin.txt"
"$cli" parse --file "$work/latin.txt" >/dev/null 2>"$work/err" || fail "invalid UTF-8: exit $?"
grep -q "2 byte(s) of the music string are not UTF-8, the first at byte 4" "$work/err" ||
    fail "invalid UTF-8 warning: $(cat "$work/err")"

# --- failures ---------------------------------------------------------------------------------
printf '#korrinmusic 2 tempo=100\nC' >"$work/future.kmus"
for command in parse export render play; do
    out=()
    [[ $command == export || $command == render ]] && out=(-o "$work/out")
    expect_error "$command TEXT --file" 2 "excludes" "$cli" "$command" C --file "$work/t.kmus" "${out[@]}"
    expect_error "$command --file missing" 1 "cannot read '$work/nope.kmus': No such file" \
        "$cli" "$command" --file "$work/nope.kmus" "${out[@]}"
    expect_error "$command --file newer" 1 "format version 2, newer" \
        "$cli" "$command" --file "$work/future.kmus" "${out[@]}"
    expect_error "$command --file folder" 1 "Is a directory" \
        "$cli" "$command" --file "$work/folder" "${out[@]}"
    [[ ! -e "$work/out" ]] || fail "$command: a failure wrote a file"
done

# --- render and play hear the file's tempo and instrument -------------------------------------
"$cli" save "O4 8C" -o "$work/short.kmus" --tempo 255 --instrument 41
"$cli" render --file "$work/short.kmus" -o "$work/file.wav" --soundfont "$soundfont" \
    --trace >"$work/file.trace" || fail "render --file: exit $?"
"$cli" render "O4 8C" -o "$work/args.wav" --soundfont "$soundfont" --tempo 255 \
    --instrument 41 --trace >"$work/args.trace" || fail "render with options: exit $?"
cmp -s "$work/file.wav" "$work/args.wav" || fail "render --file differs from its options"
"$cli" render --file "$work/short.kmus" -o "$work/piano.wav" --soundfont "$soundfont" \
    --instrument 1 || fail "render --file --instrument: exit $?"
cmp -s "$work/file.wav" "$work/piano.wav" && fail "render --instrument does not override the file"
"$cli" play --file "$work/short.kmus" --soundfont "$soundfont" --driver-file "$work/p.wav" \
    --trace >"$work/play.trace" || fail "play --file: exit $?"
cmp -s "$work/play.trace" "$work/args.trace" ||
    fail "play --file trace '$(cat "$work/play.trace")', want '$(cat "$work/args.trace")'"

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all melody file checks passed"
