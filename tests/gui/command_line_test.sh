#!/usr/bin/env bash
# korrinmusic's own options answer on the terminal, without a display, and end the program.
#   command_line_test.sh KORRINMUSIC VERSION
set -uo pipefail
program=$1
version=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# No display at all: --help and --version must not need one.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

check() { # ARGS... -- EXPECTED_STATUS STDOUT_PATTERN STDERR_PATTERN
    local args=()
    while [[ $1 != -- ]]; do args+=("$1"); shift; done
    shift
    local want=$1 out_pattern=$2 err_pattern=$3 out err status
    out=$(timeout 10 "$program" "${args[@]}" 2>/tmp/korrin-cl-err.$$)
    status=$?
    err=$(cat /tmp/korrin-cl-err.$$)
    rm -f /tmp/korrin-cl-err.$$
    [[ $status -eq $want ]] || fail "${args[*]}: status $status, expected $want"
    [[ $out =~ $out_pattern ]] || fail "${args[*]}: stdout '$out' lacks /$out_pattern/"
    [[ $err =~ $err_pattern ]] || fail "${args[*]}: stderr '$err' lacks /$err_pattern/"
}

check --help -- 0 '^Usage: korrinmusic \[OPTION\] \[FILE\].*--version.*KORRINMUSIC_LANG=en' '^$'
check -h -- 0 '^Usage: korrinmusic' '^$'
check --version -- 0 "^korrinmusic ${version//./\\.}\$" '^$'
check -v -- 0 "^korrinmusic ${version//./\\.}\$" '^$'
check --no-such-option -- 2 '^$' "Unknown option 'no-such-option'.*--help"
check one.kmus two.kmus -- 2 '^$' 'one file at a time'

[[ $failures -eq 0 ]] && echo "all command-line checks passed"
exit $((failures > 0))
