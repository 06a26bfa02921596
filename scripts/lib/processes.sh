# shellcheck shell=bash
# Sourced by scripts/run and scripts/test: ending what a run started. Each
# process gets TERM and ten seconds to clean up (a test's X server, ctest's
# tests, the client's settings); what still runs then gets KILL.

# await_end COMMAND...: runs COMMAND every tenth of a second while it succeeds
# (something still runs), for at most ten seconds.
await_end() {
    # Microseconds on the clock.
    local deadline=$((${EPOCHREALTIME//[!0-9]/} + 10000000))
    while "$@" && [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ]; do
        sleep 0.1
    done
}

# session_runs SID: a process of session SID has not ended (a zombie has: its
# parent has yet to collect it).
session_runs() {
    pgrep -s "$1" -r D,R,S,T,t >/dev/null
}

# end_session SID: ends every process of session SID, the leader's as well as
# those it left behind.
end_session() {
    pkill -TERM -s "$1" || true
    await_end session_runs "$1"
    pkill -KILL -s "$1" || true
}

# any_runs PID...: one of the processes (children of this shell, which collects
# them as they end) still runs.
any_runs() {
    local pid
    for pid in "$@"; do
        kill -0 "$pid" 2>/dev/null && return 0
    done
    return 1
}

# end_children PID...: ends this shell's children PID... and collects them.
end_children() {
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null || true
    await_end any_runs "$@"
    kill -KILL "$@" 2>/dev/null || true
    local pid
    for pid in "$@"; do
        wait "$pid" 2>/dev/null || true
    done
}
