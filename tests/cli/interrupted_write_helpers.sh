# shellcheck shell=bash
# Sourced by the contract tests of the commands that write files; the caller defines fail().

# interrupted_write SIGNAL TARGET ORIGINAL INPUT COMMAND...
# Runs COMMAND (standard input from INPUT) in the background, sends SIGNAL once TARGET's
# temporary file exists, and checks that it ends with 130 (INT) or 143 (TERM), that TARGET is
# still byte for byte ORIGINAL and that no temporary file is left.
interrupted_write() {
    local signal="$1" target="$2" original="$3" input="$4"
    shift 4
    "$@" <"$input" 2>/dev/null &
    local pid=$! i status want
    for ((i = 0; i < 20000; i++)); do
        compgen -G "$target.tmp-*" >/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    kill -"$signal" "$pid"
    wait "$pid"; status=$?
    want=$([[ $signal == INT ]] && echo 130 || echo 143)
    [[ $status -eq $want ]] || fail "SIG$signal during $2: exit $status, want $want"
    cmp -s "$target" "$original" || fail "SIG$signal: $target changed"
    compgen -G "$target.tmp-*" >/dev/null && fail "SIG$signal: temporary file left"
}
