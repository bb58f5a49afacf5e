#!/usr/bin/env bash
# Checks korrinmusic-cli info/import: output formats, error messages and exit statuses.
set -u
cli="$1"
# shellcheck source=smf_contract_helpers.sh
source "$(dirname "$0")/smf_contract_helpers.sh"

{ header '\x00\x01\x00\x02\x01\xe0'; chunk "$tempo120$eot"
  chunk "\\x00\\xff\\x03\\x05Piano$melody$eot"; } >"$work/example.mid"
{ header '\x00\x00\x00\x01\x01\xe0'; chunk "$melody$eot"; } >"$work/format0.mid"
# Track names "ピアノ" in Shift_JIS and "Lead" then "Solo"; a tempo of 428571 us.
{ header '\x00\x01\x00\x03\x01\xe0'; chunk "\\x00\\xff\\x51\\x03\\x06\\x8a\\x1b$eot"
  chunk "\\x00\\xff\\x03\\x06\\x83\\x73\\x83\\x41\\x83\\x6d$melody$eot"
  chunk "\\x00\\xff\\x03\\x04Lead\\x00\\xff\\x03\\x04Solo\\x00\\xf0\\x03\\x43\\x10\\xf7$eot"
} >"$work/names.mid"
{ header '\x00\x00\x00\x01\x00\x00'; chunk "$melody$eot"; } >"$work/division0.mid"
# 37 bytes: division 1 and a note of 0x0FFFFFFF ticks.
{ header '\x00\x00\x00\x01\x00\x01'; chunk "\\x00\\x90\\x3c\\x64\\xff\\xff\\xff\\x7f\\x80\\x3c\\x00$eot"
} >"$work/huge.mid"
printf 'MThd\x00\x00\x00\x12\x00\x01\x00\x01\x01\xe0' >"$work/header18.mid"
{ header '\x00\x00\x00\x01\x01\xe0'
  chunk "\\x00\\x99\\x24\\x64\\x00\\x92\\x3c\\x50\\x00\\x99\\x26\\x00\\x60\\x89\\x24\\x00\\x00\\x99\\x26\\x64\\x00\\xc2\\x05\\x00\\x82\\x3c\\x00$eot"
} >"$work/channels.mid"
: >"$work/empty.mid"

expect_out "info" $'format 1\nnumTracks 2\ndivision 480\nevents\tchannel\tsystem\tmeta\tnotes\tlabel\n2\t0\t0\t2\t-\t0\n11\t9\t0\t2\t0:4\t1: Piano' \
    "$cli" info "$work/example.mid"
expect_out "info json" '{"format":1,"numTracks":2,"division":480,"tracks":[{"label":"0","events":2,"channelEvents":0,"systemEvents":0,"metaEvents":2,"channels":[]},{"label":"1: Piano","events":11,"channelEvents":9,"systemEvents":0,"metaEvents":2,"channels":[{"channel":0,"notes":4}]}]}' \
    "$cli" info "$work/example.mid" --json
expect_out "info names" $'format 1\nnumTracks 3\ndivision 480\nevents\tchannel\tsystem\tmeta\tnotes\tlabel\n2\t0\t0\t2\t-\t0\n11\t9\t0\t2\t0:4\t1: ピアノ\n4\t0\t1\t3\t-\t2: Lead: Solo' \
    "$cli" info "$work/names.mid"
# Notes on channels 2 and 9; a silent note-on, a note off and a program change count for nothing.
expect_out "info notes per channel" $'8\t7\t0\t1\t2:1,9:2\t0' \
    bash -c "'$cli' info '$work/channels.mid' | tail -n 1"
expect_out "info json notes per channel" '[{"channel":2,"notes":1},{"channel":9,"notes":2}]' \
    bash -c "'$cli' info --json '$work/channels.mid' | jq -c '.tracks[0].channels'"
"$cli" info --json "$work/names.mid" | grep -q '"label":"1: ピアノ"' || fail "info json decodes Shift_JIS"
expect_out "info bare header" $'format 0\nnumTracks 0\ndivision 0\nevents\tchannel\tsystem\tmeta\tnotes\tlabel\n1\t1\t0\t0\t-\t0' \
    bash -c "printf 'mthd\\x00\\x00\\x00\\x06' >'$work/bare.mid' && '$cli' info '$work/bare.mid'"

expect_out "import default track" "4O3C8D 4E1G4G@@@@@120@@@@@5" "$cli" import "$work/example.mid"
expect_out "import map 2" "2O3C4D 2E1GG2G@@@@@240@@@@@5" "$cli" import "$work/example.mid" --map 2
expect_out "import map 4" "1O3C2D 1EGGGGG@@@@@480@@@@@5" "$cli" import "$work/example.mid" --map 4
expect_out "import track 1 explicit" "4O3C8D 4E1G4G@@@@@120@@@@@5" "$cli" import "$work/example.mid" --track 1 --channel 0 --map 1
expect_out "import with plus signs" "2O3C4D 2E1GG2G@@@@@240@@@@@5" "$cli" import "$work/example.mid" --track +1 --channel +0 --map +2
expect_out "import other channel" "@@@@@120@@@@@" "$cli" import "$work/example.mid" --channel 9
expect_out "import format 0 takes track 0" "4O3C8D 4E1G4G@@@@@120@@@@@5" "$cli" import "$work/format0.mid"
expect_out "import fractional bpm" "4O3C8D 4E1G4G@@@@@140.00014000014@@@@@5" "$cli" import "$work/names.mid"

# --json: one object, the program as the file's number 0-127 or null.
expect_out "import json" '{"music":"4O3C8D 4E1G4G","bpm":120.0,"program":5,"track":1,"channel":0,"map":1,"faithful":false,"report":null}' \
    "$cli" import "$work/example.mid" --json
expect_out "import json map 2" '{"music":"2O3C4D 2E1GG2G","bpm":240.0,"program":5,"track":1,"channel":0,"map":2,"faithful":false,"report":null}' \
    "$cli" import "$work/example.mid" --map 2 --json
expect_out "import json without program" '{"music":"","bpm":120.0,"program":null,"track":1,"channel":9,"map":1,"faithful":false,"report":null}' \
    "$cli" import "$work/example.mid" --channel 9 --json
expect_out "import json fractional bpm" '140.00014000014' \
    bash -c "'$cli' import '$work/names.mid' --json | jq -r .bpm"
expect_error "import json no channel events" 1 "track 0 holds no channel events" \
    "$cli" import "$work/example.mid" --track 0 --json
# The 16 MiB string is still one valid object.
[[ $("$cli" import "$work/huge.mid" --json 2>/dev/null | jq -r '.music | length') -gt $((16 * 1024 * 1024 - 10)) ]] ||
    fail "huge json: not one object holding the whole string"

# The cut: 16 MiB of music, a one-line warning, exit 0.
out=$("$cli" import "$work/huge.mid" 2>"$work/err"); status=$?
[[ $status -eq 0 ]] || fail "huge: exit $status"
[[ ${#out} -le $((16 * 1024 * 1024 + 30)) && ${#out} -ge $((16 * 1024 * 1024 - 10)) ]] || fail "huge: ${#out} bytes"
[[ "${out:0:6}" == "1O3CCC" && "${out: -14}" == "C@@@@@120@@@@@" ]] || fail "huge: ends '${out: -20}'"
grep -q "warning: the music string was cut" "$work/err" || fail "huge: no warning"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "huge: warning should be one line"

expect_error "missing file" 1 "cannot open .*No such file or directory" "$cli" info "$work/nope.mid"
expect_error "directory" 1 "Is a directory" "$cli" import "$work"
expect_error "empty file" 1 "not a Standard MIDI File" "$cli" info "$work/empty.mid"
expect_error "header length 18" 1 "not a Standard MIDI File" "$cli" import "$work/header18.mid"
expect_error "no such track" 1 "track 2 does not exist" "$cli" import "$work/example.mid" --track 2
expect_error "negative track" 1 "track -1 does not exist" "$cli" import "$work/example.mid" --track -1
expect_error "no channel events" 1 "track 0 holds no channel events" "$cli" import "$work/example.mid" --track 0
expect_error "division 0" 1 "unusable timing" "$cli" import "$work/division0.mid"
expect_error "channel 16" 2 "channel must be 0-15" "$cli" import "$work/example.mid" --channel 16
expect_error "channel -1" 2 "channel must be 0-15" "$cli" import "$work/example.mid" --channel -1
expect_error "map 3" 2 "mapping must be 1, 2 or 4" "$cli" import "$work/example.mid" --map 3
expect_error "map text" 2 "map" "$cli" import "$work/example.mid" --map x
# Numbers past the integer range are a wrong command line, never the largest value.
huge=99999999999999999999
expect_error "track past the integer range" 2 "track $huge is out of range" "$cli" import "$work/example.mid" --track $huge
expect_error "track far below" 2 "track -$huge is out of range" "$cli" import "$work/example.mid" --track -$huge
expect_error "track text" 2 "track must be a whole number, not 'one'" "$cli" import "$work/example.mid" --track one
expect_error "channel past the integer range" 2 "channel $huge is out of range" "$cli" import "$work/example.mid" --channel $huge
expect_error "channel fraction" 2 "channel must be a whole number, not '1.5'" "$cli" import "$work/example.mid" --channel 1.5
expect_error "map past the integer range" 2 "mapping $huge is out of range" "$cli" import "$work/example.mid" --map $huge
expect_error "map plus minus" 2 "mapping must be a whole number" "$cli" import "$work/example.mid" --map +-1
expect_error "info without file" 2 "FILE" "$cli" info
if [[ $(id -u) -ne 0 ]]; then
    cp "$work/example.mid" "$work/locked.mid" && chmod 000 "$work/locked.mid"
    expect_error "unreadable" 1 "Permission denied" "$cli" info "$work/locked.mid"
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all SMF CLI contract checks passed"
