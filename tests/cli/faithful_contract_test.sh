#!/usr/bin/env bash
# Checks korrinmusic-cli import --faithful [--report]: output, report lines, errors, and that
# the default conversion is unchanged.
set -u
cli="$1"
# shellcheck source=smf_contract_helpers.sh
source "$(dirname "$0")/smf_contract_helpers.sh"
# A C major chord (C E G) for a half note, then A alone for a quarter.
chord='\x00\x90\x3c\x64\x00\x90\x40\x64\x00\x90\x43\x64\x87\x40\x80\x3c\x00\x00\x80\x40\x00'
chord+='\x00\x80\x43\x00\x00\x90\x45\x64\x83\x60\x80\x45\x00'

{ header '\x00\x01\x00\x02\x01\xe0'; chunk "$tempo120$eot"
  chunk "\\x00\\xff\\x03\\x05Piano$melody$eot"; } >"$work/example.mid"
# 100 BPM, then 120 BPM from the A on.
{ header '\x00\x01\x00\x02\x01\xe0'; chunk "$tempo100\\x87\\x40\\xff\\x51\\x03\\x07\\xa1\\x20$eot"
  chunk "$chord$eot"
} >"$work/chord.mid"
{ header '\x00\x00\x00\x01\x00\x00'; chunk "$melody$eot"; } >"$work/division0.mid"
# Division 1 and a rest of 0x0FFFFFFF ticks before the second note.
{ header '\x00\x00\x00\x01\x00\x01'
  chunk "\\x00\\x90\\x3c\\x64\\x01\\x80\\x3c\\x00\\xff\\xff\\xff\\x7f\\x90\\x3e\\x64\\x01\\x80\\x3e\\x00$eot"
} >"$work/huge.mid"

# Rests keep their time ("," after D), MIDI 60 is O4C, lengths scale with the mapping.
# The BPM sets the TEMPO whose speed plays a written "4" (× mapping) at the file's quarter.
expect_out "faithful" "4O4C8D,4E2.]G@@@@@121@@@@@5" "$cli" import "$work/example.mid" --faithful
expect_out "faithful map 2" "2O4C4D,2E1.]G@@@@@205@@@@@5" \
    "$cli" import "$work/example.mid" --faithful --map 2
expect_out "faithful map 4 repeats the long G" "1O4C2D,1E1.]GG@@@@@585@@@@@5" \
    "$cli" import "$work/example.mid" --faithful --map 4 --track 1 --channel 0
expect_out "faithful other channel" "@@@@@121@@@@@" "$cli" import "$work/example.mid" --faithful --channel 9
# The top note of the chord, written at the first tempo (100 BPM); the A follows the change to
# 120 BPM and is written shorter than a quarter.
expect_out "faithful chord" "2O4G5A@@@@@111@@@@@" "$cli" import "$work/chord.mid" --faithful
# Unchecked, the default conversion is untouched.
expect_out "default unchanged" "4O3C8D 4E1G4G@@@@@120@@@@@5" "$cli" import "$work/example.mid"

# --report: the same standard output, the counts on standard error.
out=$("$cli" import "$work/chord.mid" --faithful --report 2>"$work/err"); status=$?
[[ $status -eq 0 && "$out" == "2O4G5A@@@@@111@@@@@" ]] || fail "report: exit $status, stdout '$out'"
expected_report='notes written: 2
notes dropped by the one-voice rule: 2
notes merged (onsets too close for the shortest length, 41 ms: flams, grace notes): 0
notes split into repeats: 0
rests written: 0
tempo changes followed: 1
largest onset rounding: 7.4 ms'
[[ "$(cat "$work/err")" == "$expected_report" ]] || fail "report: got '$(cat "$work/err")'"
"$cli" import "$work/example.mid" --faithful --map 4 --report 2>&1 >/dev/null |
    grep -qx "notes split into repeats: 1" || fail "report counts the split G"

# --json carries the report's counts in the object.
# (the rounding to a tenth of a millisecond, as the report prints it)
expect_out "faithful json" '{"music":"2O4G5A","bpm":111,"program":null,"track":1,"channel":0,"map":1,"faithful":true,"report":{"notesWritten":2,"notesDroppedByOneVoice":2,"notesMerged":0,"notesSplitIntoRepeats":0,"restsWritten":0,"tempoChangesFollowed":1,"largestOnsetRoundingMs":7.4}}' \
    bash -c "'$cli' import '$work/chord.mid' --faithful --json |
        jq -c '.report.largestOnsetRoundingMs |= (. * 10 | round / 10)'"
expect_out "faithful json split G" '1' \
    bash -c "'$cli' import '$work/example.mid' --faithful --map 4 --json | jq .report.notesSplitIntoRepeats"

# The cut: 16 MiB of music, a one-line warning, exit 0.
out=$("$cli" import "$work/huge.mid" --faithful 2>"$work/err"); status=$?
[[ $status -eq 0 ]] || fail "huge: exit $status"
[[ ${#out} -le $((16 * 1024 * 1024 + 30)) && ${#out} -ge $((16 * 1024 * 1024 - 10)) ]] || fail "huge: ${#out} bytes"
grep -q "warning: the music string was cut" "$work/err" || fail "huge: no warning"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "huge: warning should be one line"

expect_error "report without faithful" 2 "requires --faithful" "$cli" import "$work/example.mid" --report
expect_error "faithful division 0" 1 "unusable timing" "$cli" import "$work/division0.mid" --faithful
expect_error "faithful no channel events" 1 "track 0 holds no channel events" \
    "$cli" import "$work/example.mid" --faithful --track 0
expect_error "faithful map 3" 2 "mapping must be 1, 2 or 4" \
    "$cli" import "$work/example.mid" --faithful --map 3
expect_error "faithful no such track" 1 "track 5 does not exist" \
    "$cli" import "$work/example.mid" --faithful --track 5

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all faithful import CLI contract checks passed"
