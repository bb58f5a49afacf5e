#!/usr/bin/env bash
# The recovery copy against a real crash: starts the real korrinmusic under Xvfb on a text file,
# types into the music-string field with xdotool, presses Play (which writes the recovery copy
# at once), kills the program with SIGKILL, starts it again and answers the restore question
# with Enter (復元). The restored melody keeps the file's name: Ctrl+S saves it there, and
# Ctrl+Q ends the program normally, which leaves no copy behind. Settings and copies live in a
# temporary XDG_CONFIG_HOME and XDG_STATE_HOME.
#   tests/gui/crash_recovery_test.sh KORRINMUSIC
# Needs Xvfb and xdotool (scripts/install-deps); exits 77 (skipped) without them.
set -euo pipefail

program=$1
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: missing $tool" >&2; exit 77; }
done
case "$program" in /*) ;; *) program="$PWD/$program" ;; esac

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# until TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds, at most TRIES times.
until_true() {
    local tries=$1; shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
until_true 50 test -e "/tmp/.X11-unix/X${display#:}" || fail "Xvfb did not start"
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
# The file driver keeps the program from warning about a missing sound card over the editor.
export KORRINMUSIC_AUDIO_DRIVER=file
copies="$work/state/korrinmusic"

# start ARGS...: starts the program in $work; its pid goes to $program_pid.
start() {
    (cd "$work" && exec "$program" "$@" >"$work/log" 2>&1) &
    program_pid=$!
    pids+=("$program_pid")
}

# window TITLE_REGEX: the id of the visible window with that title, once it shows. Qt creates
# and drops helper windows meanwhile, so a search can fail on one that just went away.
window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window '$1' appeared"
}

# copy_with TEXT: a recovery copy holding TEXT exists.
copy_with() { grep -lF "$1" "$copies"/recovery-*.kmus; }

printf 'O4 CDE' >"$work/tune.txt"
start "$work/tune.txt"
first_pid=$program_pid
editor=$(window '^Musicコマンドエディタ - tune\.txt$')
xdotool windowfocus --sync "$editor" 2>/dev/null || xdotool windowfocus "$editor"
# The music-string field: 15,35 and 515x92 in the editor's content, below the menu bar.
xdotool mousemove --window "$editor" 300 100 click 1
xdotool key ctrl+End
xdotool type --delay 20 ' FGA'
window '^Musicコマンドエディタ - tune\.txt \*$' >/dev/null
# Play writes the copy at once.
xdotool key F5
until_true 100 copy_with 'O4 CDE FGA' || fail "no recovery copy with the typed text"
orphan=$(copy_with 'O4 CDE FGA')
grep -q "source=" "$orphan" || fail "the copy does not name its file"

kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null || true
[[ -f "$orphan" ]] || fail "the copy went with the program"

start
question=$(window '^KorrinMusic - 復元$')
xdotool windowfocus --sync "$question" 2>/dev/null || xdotool windowfocus "$question"
xdotool key Return
# Claimed: the copy now belongs to the running editor, under its own name.
until_true 100 test ! -e "$orphan" || fail "the orphan was not taken over"
copy_with 'O4 CDE FGA' >/dev/null || fail "the restored copy is missing"
editor=$(window '^Musicコマンドエディタ - tune\.txt \*$')
xdotool windowfocus --sync "$editor" 2>/dev/null || xdotool windowfocus "$editor"
xdotool key ctrl+s
# A text file stays a text file: the restored music string alone.
saved() { [[ "$(cat "$work/tune.txt")" == 'O4 CDE FGA' ]]; }
until_true 100 saved || fail "Ctrl+S did not save the restored melody to tune.txt"
window '^Musicコマンドエディタ - tune\.txt$' >/dev/null
xdotool key ctrl+q
until_true 100 bash -c "! kill -0 $program_pid" || fail "Ctrl+Q did not end the program"
status=0
wait "$program_pid" || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status"
if compgen -G "$copies/recovery-*.kmus" >/dev/null; then
    fail "a normal end left a recovery copy: $(ls "$copies")"
fi
grep -q 'tune.txt' "$work/config/KorrinMusic/KorrinMusic.conf" ||
    fail "the saved file is not among the recent files"
echo "PASS: the melody typed before the crash was restored and saved"
