#!/usr/bin/env bash
# The run command ended by a signal, with nothing it started left running:
#
# - at a terminal of its own (a pseudo-terminal, pty_session) with no display,
#   after a login as admin: Ctrl+C typed there, and the terminal closed. The
#   client closes first, against the display and the simulator, as its close
#   key closes it (Setting.ini gets the keys its close writes); the run's
#   status is INT's (its last line says so) or HUP's;
# - by TERM on a display that already runs (a virtual X display and a window
#   manager of this test's own): the player started from the login window's
#   Player key, the client, its D-Bus session bus and the simulator all end
#   with the run, and its last line says it was interrupted by SIGTERM, with
#   TERM's status;
# - by KILL, which it cannot catch, with no display, in a session of its own,
#   after a login as admin: to its whole process group (as a job runner kills)
#   and to the run alone (as `timeout -s KILL` kills it). Each helper it
#   started leads a session of its own, and all it started (the display, the
#   VNC server, the window manager, the simulator, the client with its bus)
#   ends all the same, its temporary folders with it. The client ends first,
#   by TERM: its close runs and saves its settings, which it can only while its
#   display is still there (the client ends as soon as its X connection
#   drops), so a watcher that ends the display first, or kills the client,
#   fails here.
#
# The run takes the programs of the preset the tests were built in
# (VEXLO_RUN_PRESET, set by ctest), so it builds nothing new. The terminal
# cases run from the built folder, whose Setting.ini the test puts back as it
# was; the TERM case holds that folder's run lock, so it and the KILL cases run
# from a folder of their own, as a second run does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
. "$root/scripts/lib/processes.sh"
bin="$root/build/${VEXLO_RUN_PRESET:-release}/bin"
pty=${VEXLO_PTY_SESSION:-$bin/pty_session}
xvfb="" wm="" run="" term="" running="" saved_settings=""
cleanup() {
    # What this test started, by the ids it kept.
    [ -z "$run" ] || kill -KILL "$run" 2>/dev/null || true
    [ -z "$term" ] || kill -KILL "$term" 2>/dev/null || true
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ -n "$saved_settings" ]; then
        if [ -f "$dir/Setting.ini.saved" ]; then
            cp "$dir/Setting.ini.saved" "$bin/Setting.ini"
        else
            rm -f "$bin/Setting.ini"
        fi
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
out="$dir/run.out"
fail() {
    echo "FAIL: $*"
    echo "the run printed:"
    sed 's/^/    /' "$out"
    exit 1
}

# descendants PID: the processes below PID, as "pid starttime" lines (the start
# time tells a process from a later one that took its number).
descendants() {
    local pid child
    for child in $(pgrep -P "$1"); do
        echo "$child $(cut -d' ' -f22 "/proc/$child/stat" 2>/dev/null)"
        descendants "$child"
    done
}

# still_runs PID STARTED: process PID, started at STARTED, still runs: not a
# zombie, which holds nothing (an orphan's waits for the machine's init).
still_runs() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    read -ra fields <<<"${stat##*) }" # the state, ..., the start time as the 20th
    [ -n "$2" ] && [ "${fields[19]}" = "$2" ] && [ "${fields[0]}" != Z ]
}

# left_running FILE: those of the processes in FILE (descendants' lines) that
# still run, ended here rather than left to the machine.
left_running() {
    local pid started
    while read -r pid started; do
        if still_runs "$pid" "$started"; then
            echo "    $(ps -o pid=,ppid=,sid=,args= -p "$pid")"
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done <"$1"
}

# any_running FILE: one of the processes in FILE still runs.
any_running() {
    local pid started
    while read -r pid started; do
        still_runs "$pid" "$started" && return 0
    done <"$1"
    return 1
}

# The request log stays after a run; this test's are of no use later.
remove_request_log() {
    local requests
    requests=$(sed -n 's/^run: the simulator.s request log (every request the client sends): //p' "$out" | tr -d '\r')
    [ -z "$requests" ] || rm -f -- "$requests"
}

# await WHAT COMMAND...: runs COMMAND every fifth of a second until it
# succeeds; fails the test with WHAT after four minutes (a hang, not a pace),
# well inside the test's own TIMEOUT of 600 s (tests/CMakeLists.txt), so that
# a hang ends with this message and not with ctest's.
await() {
    local what=$1 end=$((SECONDS + 240))
    shift
    while [ "$SECONDS" -lt "$end" ]; do
        "$@" && return 0
        sleep 0.2
    done
    fail "$what"
}

# The Setting.ini of the cases that log in: the login window's user, and a line
# of the user's that the client's close must keep.
fresh_settings() {
    printf '[Ostrevane]\nUsername=admin\nA line of the user=kept\n' >"$bin/Setting.ini"
}

# check_saved CASE FILE: the client's close saved its settings in FILE, a
# fresh_settings file pointed at the simulator: it wrote "brightness" and "Turbo
# repeat step", keys the close writes, and kept the user's line.
check_saved() {
    { grep -q '^brightness=' "$2" && grep -q '^Turbo repeat step=' "$2"; } ||
        fail "$1: the client's close did not save its settings:"$'\n'"$(cat "$2")"
    grep -q '^A line of the user=kept$' "$2" || fail "$1: the user's line was lost"
}

# shown_display: the run ($running) has shown the virtual display it started,
# now in $display.
shown_display() {
    display=$(sed -n 's/^run: no display; the window is on the virtual display \(:[0-9]*\),.*/\1/p' "$out" 2>/dev/null | head -n 1)
    [ -n "$display" ] && return 0
    kill -0 "$running" 2>/dev/null || fail "the run ended before it showed its display"
    return 1
}
# shown_window NAME: a window named NAME shows on $display, now in $window.
shown_window() {
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$running" 2>/dev/null || fail "the run ended before a window named $1 showed"
    return 1
}
# log_in: logs in on the login window ($window) as admin, the user of
# fresh_settings, with the password typed into its field and Enter; waits for
# the main window.
log_in() {
    DISPLAY=$display xdotool mousemove --window "$window" 183 150 click 1 sleep 0.3 type admin
    DISPLAY=$display xdotool key Return
    await "no main window after the login" shown_window '^Ostrevane : '
}

# The terminal cases: the run in a pseudo-terminal of its own, with no display.
mkdir -p "$bin"
[ ! -f "$bin/Setting.ini" ] || cp "$bin/Setting.ini" "$dir/Setting.ini.saved"
saved_settings=1
for action in intr close; do
    out="$dir/term-$action.out"
    fresh_settings
    rm -f "$dir/ctl"
    mkfifo "$dir/ctl"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS \
        "$pty" "$out" "$root/scripts/run" <"$dir/ctl" &
    term=$!
    running=$term
    exec 7>"$dir/ctl"
    await "the run showed no display" shown_display
    await "no login window" shown_window '^LOGIN$'
    log_in
    descendants "$term" >"$dir/started"
    echo "$action" >&7
    status=0
    wait "$term" || status=$?
    term=""
    exec 7>&-
    sleep 5 # what a run leaves would still run now
    left=$(left_running "$dir/started")
    remove_request_log
    [ -z "$left" ] || fail "$action: still running 5 s after the run ended:"$'\n'"$left"
    check_saved "$action" "$bin/Setting.ini"
    case "$action" in
        intr)
            [ "$status" = 130 ] || fail "Ctrl+C: the run's status was $status, not 130"
            last=$(tail -n 1 "$out" | tr -d '\r')
            last=${last#^C} # the terminal's echo of the Ctrl+C
            [ "$last" = "scripts/run: INTERRUPTED by SIGINT" ] || fail "Ctrl+C: the run's last line was: $last"
            ;;
        close)
            [ "$status" = 129 ] || fail "closed terminal: the run's status was $status, not 129"
            ;;
    esac
    echo "the run at a terminal, ended by $action: the client closed whole; all the run started ended with it"
done

# The TERM case, on a display of this test's own.
out="$dir/run.out"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
if ! number=$(await_line "$dir/display" '^[0-9][0-9]*$' "$xvfb"); then
    echo "FAIL: the test's own virtual display did not start:"
    cat "$dir/xvfb.log"
    exit 1
fi
export DISPLAY=":$number"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
wm=$!

exec 8>"$bin/.run.lock"
flock 8
"$root/scripts/run" 8>&- >"$out" 2>&1 &
run=$!
shown_login() {
    login=$(xdotool search --onlyvisible --name '^LOGIN$' 2>/dev/null | head -n 1 || true)
    [ -n "$login" ] && return 0
    kill -0 "$run" 2>/dev/null || fail "the run ended before its login window showed"
    return 1
}
await "no login window" shown_login
sleep 1
xdotool mousemove --window "$login" 147 67 click 1
player=""
player_started() {
    descendants "$run" >"$dir/started"
    player=$(while read -r pid _; do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = VideoPlayer ] && echo "$pid"; done <"$dir/started")
    [ -n "$player" ]
}
await "the Player key started no player" player_started

kill -TERM "$run"
status=0
wait "$run" || status=$?
run=""
sleep 5 # what a run leaves would still run now
left=$(left_running "$dir/started")
remove_request_log
[ -z "$left" ] || fail "still running 5 s after the run ended (the player was $player):"$'\n'"$left"
[ "$status" = 143 ] || fail "the run's status was $status, not 143"
last=$(tail -n 1 "$out")
[ "$last" = "scripts/run: INTERRUPTED by SIGTERM" ] || fail "the run's last line was: $last"
grep -q "^run: the client's settings, pointed at the simulator: /.*/Setting.ini$" "$out" ||
    fail "the run did not name its Setting.ini"
grep -q "^run: another run uses " "$out" || fail "the run did not take a folder of its own"
echo "the run ended by TERM: all it started ended with it"

# The KILL cases, with no display; this test still holds the run lock, so each
# run takes a program folder of its own (with a copy of the built folder's
# Setting.ini), which must go with it.
for target in "its group" "the run alone"; do
    out="$dir/kill-${target// /-}.out"
    fresh_settings
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS \
        setsid "$root/scripts/run" 8>&- >"$out" 2>&1 &
    run=$!
    running=$run
    await "the run showed no display" shown_display
    await "no login window" shown_window '^LOGIN$'
    log_in
    descendants "$run" >"$dir/started"
    # Every helper the run keeps the pid of leads its own session, the one its
    # clean-up ends.
    for child in $(pgrep -P "$run"); do
        sid=$(ps -o sid= -p "$child" | tr -d ' ')
        [ -z "$sid" ] || [ "$sid" = "$child" ] ||
            fail "KILL to $target: $(ps -o pid=,sid=,args= -p "$child") does not lead its session"
    done
    # The run's temporary folder: the one of the simulator's output.
    work=""
    while read -r pid _; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = devicesim ] && work=$(dirname "$(readlink "/proc/$pid/fd/1")")
    done <"$dir/started"
    folder=$(sed -n 's/^run: another run uses .*; this one runs from \(.*\) with its own Setting.ini$/\1/p' "$out")
    if [ -z "$work" ] || [ ! -d "$work" ] || [ -z "$folder" ] || [ ! -d "$root/$folder" ]; then
        fail "KILL to $target: the run's folders (${work:-?}, ${folder:-?}) were not found"
    fi
    # The Setting.ini the run pointed at the simulator goes with its folder
    # once the client has ended: made a link to a copy of this test's, which
    # the client's close writes through (as it writes a linked Setting.ini),
    # it outlives the folder.
    settings="$dir/kill-${target// /-}.ini"
    cp "$root/$folder/Setting.ini" "$settings"
    ln -sf "$settings" "$root/$folder/Setting.ini"
    case "$target" in
        "its group") kill -KILL -- "-$run" ;;
        "the run alone") kill -KILL "$run" ;;
    esac
    wait "$run" 2>/dev/null || true
    run=""
    # A bound of a hang only: the watcher ends what is left in about a second;
    # a helper that ignores TERM takes ten seconds more.
    for _ in $(seq 1 450); do
        any_running "$dir/started" || break
        sleep 0.2
    done
    left=$(left_running "$dir/started")
    remove_request_log
    [ -z "$left" ] || fail "KILL to $target: still running after the run was killed:"$'\n'"$left"
    [ ! -e "$work" ] || fail "KILL to $target: its temporary folder $work was left"
    [ ! -e "$root/$folder" ] || fail "KILL to $target: its program folder $folder was left"
    # Ended by TERM first, while its display was there: its close ran whole.
    check_saved "KILL to $target" "$settings"
    echo "the run killed by KILL to $target: the client closed whole first; all it started ended, its folders with it"
done
