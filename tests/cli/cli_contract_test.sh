#!/usr/bin/env bash
# Checks korrinmusic-cli's output format and exit statuses, which scripts rely on.
set -u
cli="$1"
version="$2"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_out DESCRIPTION EXPECTED_STDOUT COMMAND...
expect_out() {
    local what="$1" expected="$2"; shift 2
    local actual status
    actual=$("$@" 2>/dev/null); status=$?
    [[ $status -eq 0 ]] || fail "$what: exit $status"
    [[ "$actual" == "$expected" ]] || fail "$what: got '$actual', want '$expected'"
}

# expect_status DESCRIPTION STATUS COMMAND...: nothing on stdout, one line on stderr
expect_status() {
    local what="$1" expected="$2"; shift 2
    local out err status
    err=$(mktemp)
    out=$("$@" 2>"$err"); status=$?
    [[ $status -eq $expected ]] || fail "$what: exit $status, want $expected"
    [[ -z "$out" ]] || fail "$what: unexpected stdout '$out'"
    [[ $(wc -l <"$err") -eq 1 ]] || fail "$what: stderr should be one line: $(cat "$err")"
    rm -f "$err"
}

expect_out "parse" $'48 100 500\n50 100 500\n52 100 500' "$cli" parse CDE
expect_out "parse rest" $'48 100 375\n0 0 375' "$cli" parse "4C,"
expect_out "parse empty" "" "$cli" parse ""
expect_out "parse stdin" $'60 100 375\n62 100 375' bash -c "printf 'O4 4C\r\nD' | '$cli' parse"
expect_out "parse dash" $'49 100 500' bash -c "printf 'C#' | '$cli' parse -"
expect_out "parse NUL" $'48 100 500\n50 100 500' bash -c "printf 'C\\0D' | '$cli' parse"
expect_out "parse tokens" $'60 100 250\n0 0 500' "$cli" parse --tokens "l8 c p4"
expect_out "tempo" "144 0.9970134232577879" "$cli" tempo 130
expect_out "tempo min" "25 0.1" "$cli" tempo 1
expect_out "bpm" "130" "$cli" bpm 144
expect_out "bpm between steps" "36" "$cli" bpm 83.5
expect_out "version" "korrinmusic-cli $version" "$cli" --version
"$cli" --help | grep -q "parse" || fail "--help lists the commands"

expect_out "transpose" "O4 4DEF#G" "$cli" transpose 2 "O4 4CDEF"
expect_out "transpose down an octave" "O3 4CDEF" "$cli" transpose -12 "O4 4CDEF"
printf 'O4C\r\n B\n' | "$cli" transpose 1 | cmp -s - <(printf 'O4C#\r\n >C\n') ||
    fail "transpose keeps line ends and blanks byte for byte"
kept_err=$(mktemp)
kept_out=$("$cli" transpose 33 "O6A B" 2>"$kept_err") || fail "transpose with a kept note: exit $?"
[[ "$kept_out" == "O6>>>F# <<<B" ]] || fail "transpose with a kept note: got '$kept_out'"
grep -q "1 note(s) kept" "$kept_err" || fail "transpose names the kept note: $(cat "$kept_err")"
rm -f "$kept_err"

expect_status "unknown command" 2 "$cli" frobnicate
expect_status "unknown option" 2 "$cli" parse --nope CDE
expect_status "no command" 2 "$cli"
expect_status "tempo not a number" 2 "$cli" tempo fast
expect_status "tempo trailing text" 2 "$cli" tempo 130x
expect_status "tempo nan" 2 "$cli" tempo nan
# The command takes what --tempo takes, and nothing past the slider's ends.
for tempo in 0 0.5 255.5 256 300 1e9; do
    expect_status "tempo $tempo out of range" 2 "$cli" tempo "$tempo"
done
expect_status "bpm missing" 2 "$cli" bpm
expect_status "transpose too far" 2 "$cli" transpose 128 C
expect_status "transpose not a number" 2 "$cli" transpose up C
expect_status "transpose missing file" 1 "$cli" transpose 1 --file /nonexistent/tune.kmus

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all CLI contract checks passed"
