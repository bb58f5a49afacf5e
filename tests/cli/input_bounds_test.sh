#!/usr/bin/env bash
# Input that never ends or is very large: every command that reads a MIDI file or standard
# input stops at the 256 MiB input limit with one line and exit 1, holding memory near the
# limit; and `parse` holds at most 10 bytes of memory per byte of input.
set -u
cli="$1"
# shellcheck source=smf_contract_helpers.sh
source "$(dirname "$0")/smf_contract_helpers.sh"

limit="larger than the 256 MiB limit"
# Address space a command may take while reading up to the limit (the limit, the program and
# its libraries, with room to spare); a reader without a limit runs out of it instead.
bounded() { (ulimit -v $((1024 * 1024)) && "$@"); }

# An endless FIFO: its writer dies of SIGPIPE once the reader has given up. The writer keeps
# none of this script's output open, and opening the FIFO once more afterwards (which never
# blocks for reading and writing) frees it should the command never have opened it.
mkfifo "$work/endless.mid"
(cat /dev/zero >"$work/endless.mid" &) </dev/null >/dev/null 2>&1
expect_error "import endless FIFO" 1 "endless.mid is $limit" bounded "$cli" import "$work/endless.mid"
exec 3<>"$work/endless.mid"
exec 3<&-
expect_error "info /dev/zero" 1 "/dev/zero is $limit" bounded "$cli" info /dev/zero
expect_error "import --faithful /dev/urandom" 1 "/dev/urandom is $limit" \
    bounded "$cli" import --faithful /dev/urandom
# A sparse file past the limit is refused from its size, before reading.
truncate -s $((257 * 1024 * 1024)) "$work/huge.mid"
expect_error "info of a file past the limit" 1 "huge.mid is $limit" bounded "$cli" info "$work/huge.mid"
expect_error "parse endless stdin" 1 "standard input is $limit" bounded "$cli" parse </dev/zero
expect_error "parse --tokens endless pipe" 1 "standard input is $limit" \
    bash -c "yes 'c d' | { ulimit -v $((1024 * 1024)); '$cli' parse --tokens -; }"
expect_error "export endless stdin" 1 "standard input is $limit" \
    bounded "$cli" export -o "$work/out.mid" </dev/zero
[[ ! -e "$work/out.mid" ]] || fail "export endless stdin: wrote a file"

# parse holds at most 10 bytes per byte of input. Checked as address space, which the kernel
# caps exactly whatever the machine's load and which bounds the resident size as well; the
# program and its libraries take some 40 MiB of it before reading anything.
size=$((32 * 1000 * 1000))
cap_kib=$(((10 * size + 64 * 1024 * 1024) / 1024))
head -c $size /dev/zero | tr '\0' 'C' >"$work/c.txt"
yes '4CDEFGAB' | head -c $size >"$work/scale.txt"
# Every blank ends a token, and an empty token is a note: one entry per byte.
head -c $size /dev/zero | tr '\0' ' ' >"$work/blanks.txt"
for case in "c.txt parse" "scale.txt parse" "blanks.txt parse --tokens"; do
    read -r file args <<<"$case"
    # shellcheck disable=SC2086
    lines=$(set -o pipefail && ulimit -v $cap_kib && "$cli" $args <"$work/$file" 2>"$work/err" | wc -l) ||
        fail "$case: failed within $cap_kib KiB: $(cat "$work/err")"
    [[ $lines -gt $((size / 10)) ]] || fail "$case: $lines lines"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all input bound checks passed"
