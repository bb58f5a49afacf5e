#!/usr/bin/env bash
# Runs the PulseOutput tests against a private PulseAudio server with a null sink.
#   pulse_output_test.sh TEST_BINARY [GTEST_ARGS...]
# Exits 77 (skipped) when the server cannot start here.
set -u
binary=$(realpath "$1")
shift
here=$(dirname "$(realpath "$0")")
# shellcheck source=pulse_server.sh
source "$here/pulse_server.sh"
work=$(mktemp -d)
trap 'pulse_stop; rm -rf "$work"' EXIT
if ! pulse_start "$work"; then
    echo "SKIP: $PULSE_WHY"
    exit 77
fi
"$binary" "$@"
