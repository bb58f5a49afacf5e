# A private PulseAudio server for tests and benchmarks: its own runtime folder, no default
# script, one null sink whose monitor records what every client played. Source it, then
#   pulse_start DIR    starts it (returns 1 with the reason in PULSE_WHY when it cannot)
#   pulse_record FILE  records the sink's monitor, raw s16le stereo at PULSE_RATE, until
#                      pulse_record_stop
#   pulse_stop         ends it (call it on EXIT)
# Clients started afterwards find it through PULSE_SERVER; nothing reaches a user's server.

PULSE_RATE=44100
PULSE_SINK=korrin_test
PULSE_PID=
PULSE_RECORDER=
PULSE_WHY=

pulse_start() {
    local dir=$1
    if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null ||
        ! command -v pactl >/dev/null; then
        PULSE_WHY="pulseaudio, parec or pactl is not installed (packages pulseaudio, pulseaudio-utils)"
        return 1
    fi
    mkdir -p "$dir/run" "$dir/home"
    chmod 700 "$dir/run"
    export XDG_RUNTIME_DIR="$dir/run" PULSE_RUNTIME_PATH="$dir/run" HOME="$dir/home"
    export PULSE_SERVER="unix:$dir/run/native"
    # A client must never start a server of its own when ours is gone.
    printf 'autospawn = no\n' >"$dir/client.conf"
    export PULSE_CLIENTCONFIG="$dir/client.conf"
    unset PULSE_SINK_NAME KORRINMUSIC_AUDIO_DRIVER
    cat >"$dir/server.pa" <<EOF
load-module module-null-sink sink_name=$PULSE_SINK rate=$PULSE_RATE channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native
set-default-sink $PULSE_SINK
EOF
    # As root (CI) it warns that it is meant for --system, and runs as a per-user server
    # all the same. The idle limit ends it should this script be killed before pulse_stop
    # (long enough to outlast an analysis between two recordings).
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --system=no --use-pid-file=no \
        --exit-idle-time=600 --log-target=file:"$dir/pulse.log" --log-level=info &
    PULSE_PID=$!
    local i
    for i in $(seq 100); do
        if pactl info >/dev/null 2>&1; then
            # The clients are under test, not the server: its main thread, which takes every
            # buffer from a client, runs at a real-time priority where that is allowed, so that
            # a busy machine starves neither it nor, through it, the sink.
            chrt -r -p 5 "$PULSE_PID" >/dev/null 2>&1 || true
            return 0
        fi
        kill -0 "$PULSE_PID" 2>/dev/null || break
        sleep 0.1
    done
    PULSE_WHY="the PulseAudio server did not start: $(tail -n 3 "$dir/pulse.log" 2>/dev/null | tr '\n' ' ')"
    pulse_stop
    return 1
}

pulse_record() {
    # A recorder that falls behind loses what it missed: it asks for a roomy buffer and runs
    # at a real-time priority where that is allowed.
    local realtime=()
    chrt -r 4 true 2>/dev/null && realtime=(chrt -r 4)
    "${realtime[@]}" parec -d "$PULSE_SINK.monitor" --format=s16le --rate="$PULSE_RATE" \
        --channels=2 --latency-msec=200 --raw >"$1" &
    PULSE_RECORDER=$!
    # Recording before anything plays: the recorder is connected once the server lists it.
    local i
    for i in $(seq 50); do
        [[ -n $(pactl list short source-outputs 2>/dev/null) ]] && return 0
        sleep 0.05
    done
    return 1
}

pulse_record_stop() {
    if [[ -n "$PULSE_RECORDER" ]]; then
        kill "$PULSE_RECORDER" 2>/dev/null
        wait "$PULSE_RECORDER" 2>/dev/null
        PULSE_RECORDER=
    fi
}

pulse_stop() {
    pulse_record_stop
    if [[ -n "$PULSE_PID" ]]; then
        kill "$PULSE_PID" 2>/dev/null
        wait "$PULSE_PID" 2>/dev/null
        PULSE_PID=
    fi
}
