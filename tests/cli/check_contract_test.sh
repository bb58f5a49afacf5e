#!/usr/bin/env bash
# korrinmusic-cli check: one 'OFFSET:LENGTH: reason' line per finding on stdout, in text order,
# bytes from 0; exit 1 with a one-line summary on stderr when there is any, 0 when none.
set -u
cli="$1"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_check DESCRIPTION STATUS EXPECTED_OFFSETS COMMAND...: EXPECTED_OFFSETS are the
# 'OFFSET:LENGTH' heads of the lines, blank-separated.
expect_check() {
    local what="$1" status="$2" expected="$3"; shift 3
    local out heads actual_status err
    err="$work/err"
    out=$("$@" 2>"$err"); actual_status=$?
    [[ $actual_status -eq $status ]] || fail "$what: exit $actual_status, want $status"
    heads=$(printf '%s' "$out" | cut -d: -f1,2 | tr '\n' ' ' | sed 's/ $//')
    [[ "$heads" == "$expected" ]] || fail "$what: got '$heads', want '$expected'"
    if [[ -n "$out" ]]; then
        printf '%s\n' "$out" | grep -qvE '^[0-9]+:[0-9]+: .+$' &&
            fail "$what: a line is not 'OFFSET:LENGTH: reason': $out"
        [[ $(wc -l <"$err") -eq 1 ]] || fail "$what: stderr should be one line: $(cat "$err")"
    else
        [[ ! -s "$err" ]] || fail "$what: unexpected stderr $(cat "$err")"
    fi
}

expect_check "clean" 0 "" "$cli" check "O4 4CDEF8.G(rest)"
expect_check "empty" 0 "" "$cli" check ""
expect_check "skipped" 1 "1:3" "$cli" check "Cxyz"
expect_check "bytes, not characters" 1 "0:3 4:1" "$cli" check $'\xe3\x81\x82C.'
expect_check "in text order" 1 "0:3 3:6 9:1 10:1" "$cli" check "O12(REST)]x4C"
expect_check "octave without digit" 1 "0:2 2:1" "$cli" check "OCD"
expect_check "outside the keys" 1 "4:1 5:2" "$cli" check "LLLLCC-"
expect_check "stdin" 1 "3:1" bash -c "printf 'C\r\nx' | '$cli' check"
printf '#korrinmusic 1 tempo=100 instrument=1\nCDx' >"$work/tune.kmus"
expect_check "melody file: offsets in the music string" 1 "2:1" "$cli" check --file "$work/tune.kmus"
"$cli" check "C." 2>/dev/null | grep -q "^1:1: .*dot" || fail "the reason is told in words"

expect_usage() {
    local what="$1"; shift
    "$@" >/dev/null 2>&1
    [[ $? -eq 2 ]] || fail "$what: want exit 2"
}
expect_usage "text and file" "$cli" check CDE --file "$work/tune.kmus"
expect_usage "unknown option" "$cli" check --nope CDE
"$cli" check --file "$work/missing.kmus" >/dev/null 2>&1
[[ $? -eq 1 ]] || fail "missing file: want exit 1"

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all check contract checks passed"
