# Sourced by the SMF contract tests: result checks and a tiny Standard MIDI File writer.
# Each check counts its failures in $failures; $work is a scratch folder removed on exit.
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_out DESCRIPTION EXPECTED_STDOUT COMMAND...: exit 0, nothing on stderr
expect_out() {
    local what="$1" expected="$2"; shift 2
    local actual status
    actual=$("$@" 2>"$work/err"); status=$?
    [[ $status -eq 0 ]] || fail "$what: exit $status ($(cat "$work/err"))"
    [[ "$actual" == "$expected" ]] || fail "$what: got '$actual', want '$expected'"
    [[ ! -s "$work/err" ]] || fail "$what: unexpected stderr '$(cat "$work/err")'"
}

# expect_error DESCRIPTION STATUS PATTERN COMMAND...: nothing on stdout, one stderr line
# matching PATTERN
expect_error() {
    local what="$1" expected="$2" pattern="$3"; shift 3
    local out status
    out=$("$@" 2>"$work/err"); status=$?
    [[ $status -eq $expected ]] || fail "$what: exit $status, want $expected"
    [[ -z "$out" ]] || fail "$what: unexpected stdout '$out'"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$what: stderr should be one line: $(cat "$work/err")"
    grep -q -- "$pattern" "$work/err" || fail "$what: stderr '$(cat "$work/err")' lacks '$pattern'"
}

header() { printf 'MThd\x00\x00\x00\x06%b' "$1"; }
# chunk EVENTS: an MTrk chunk of printf-escaped event bytes
chunk() {
    local body
    body=$(printf '%b' "$1" | od -An -v -tx1 | tr -d ' \n')
    local n=$(( ${#body} / 2 ))
    printf 'MTrk'
    printf "\\x$(printf %02x $((n >> 24 & 255)))\\x$(printf %02x $((n >> 16 & 255)))"
    printf "\\x$(printf %02x $((n >> 8 & 255)))\\x$(printf %02x $((n & 255)))"
    printf '%b' "$1"
}
eot='\x00\xff\x2f\x00'
tempo120='\x00\xff\x51\x03\x07\xa1\x20'
tempo100='\x00\xff\x51\x03\x09\x27\xc0'
# The first conversion example: program 5 and, at 480 ticks per quarter note: C quarter,
# D eighth, eighth rest, E quarter, G for 2400 ticks.
melody='\x00\xc0\x05\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\x90\x3e\x64\x81\x70\x80\x3e\x00'
melody+='\x81\x70\x90\x40\x64\x83\x60\x80\x40\x00\x00\x90\x43\x64\x92\x60\x90\x43\x00'
