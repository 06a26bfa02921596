# shellcheck shell=bash
# Sourced by scripts/run and scripts/test: ending what a run started. Each
# process gets TERM and ten seconds to clean up (a test's X server, ctest's
# tests, the client's settings); what still runs then gets KILL. The tests'
# own virtual displays wait for their start with await_line as the run does.

# Waits for a line matching $2 in file $1 for as long as process $3 lives,
# a minute at the most (a bound that only a hung helper meets: a busy machine
# starts it later, never in vain); prints the match.
await_line() {
    local found="" alive end=$((SECONDS + 60))
    while :; do
        # Alive before the look: a line written just before it ended is found.
        alive=0
        kill -0 "$3" 2>/dev/null && alive=1
        found=$(grep -m 1 "$2" "$1" 2>/dev/null || true)
        [ -n "$found" ] && { echo "$found"; return 0; }
        [ "$alive" = 1 ] && [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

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

# A script ended by a signal it cannot catch (KILL, as `timeout -s KILL` or a
# job runner sends it to the script or to its process group) runs no clean-up,
# and the sessions it started run on: they are sessions of their own, which
# its group's signals miss. A watcher, in a session of its own too, outlives
# the script: once the script has ended, however it ended, the watcher ends the
# sessions and removes the files that the script listed in its record, the
# last listed first. A clean-up that runs ends the same itself, removes the
# record and then ends the watcher (stop_watch): a watcher whose record is gone
# has nothing to do.

watch_record="" # this script's record: lines "session SID" and "path PATH"
watcher="" # the watcher of this script, leader of a session of its own

# process_start PID: the start time of process PID (clock ticks after boot),
# which tells it from a later process that takes its number; nothing once it
# has ended (a zombie has: its parent has yet to collect it).
process_start() {
    local stat fields
    { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 0
    # The fields after the name, which may hold blanks: the state, then the
    # start time as the 20th.
    read -ra fields <<<"${stat##*) }"
    case "${fields[0]}" in
        Z|X) ;;
        *) echo "${fields[19]}" ;;
    esac
}

# watch_over PID START RECORD: waits until process PID (started at START) has
# ended, then ends and removes what RECORD lists, the last listed first: the
# order in which a clean-up of the script unwinds it.
watch_over() {
    while [ "$(process_start "$1")" = "$2" ]; do
        sleep 0.5
    done
    local lines i
    mapfile -t lines 2>/dev/null <"$3" || return 0
    for ((i = ${#lines[@]} - 1; i >= 0; i--)); do
        case "${lines[i]}" in
            "session "*) end_session "${lines[i]#session }" ;;
            "path "*) rm -rf -- "${lines[i]#path }" ;;
        esac
    done
}

# start_watch RECORD: starts the watcher over this shell with the record RECORD
# (a file in a folder that record_path lists, so that it goes with that
# folder). Its standard descriptors are /dev/null, so it keeps no terminal of
# the script's open; started before the script takes its locks, it holds none.
start_watch() {
    watch_record=$1
    : >"$watch_record"
    setsid bash -c '. "$1"; watch_over "$2" "$3" "$4"' watcher \
        "$(realpath -- "${BASH_SOURCE[0]}")" "$$" "$(process_start "$$")" "$watch_record" \
        </dev/null >/dev/null 2>&1 &
    watcher=$!
}

# record_session SID, forget_session SID: lists session SID in the record, and
# takes it out again once it has ended (so that a later session that takes its
# number is never ended). record_path PATH: lists a file or folder to remove.
record_session() {
    echo "session $1" >>"$watch_record"
}
forget_session() {
    sed -i "/^session $1\$/d" "$watch_record"
}
record_path() {
    echo "path $1" >>"$watch_record"
}

# stop_watch: ends the watcher, once the clean-up has removed the record.
stop_watch() {
    [ -n "$watcher" ] || return 0
    end_session "$watcher"
    wait "$watcher" 2>/dev/null || true
    watcher=""
}
