#!/usr/bin/env bash
# The run command ended by TERM on a display that already runs (a virtual X
# display and a window manager of this test's own): the player started from
# the login window's Player key, the client, its D-Bus session bus and the
# simulator all end with the run, none is left running, and the run's last
# line says it was interrupted by SIGTERM, with TERM's status.
#
# The run takes the programs of the preset the tests were built in
# (VEXLO_RUN_PRESET, set by ctest), so it builds nothing new; and since this
# test holds that folder's run lock, it runs from a folder of its own, as a
# second run does, and leaves the built folder's Setting.ini as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
xvfb="" wm="" run=""
cleanup() {
    # What this test started, by the ids it kept.
    [ -z "$run" ] || kill -KILL "$run" 2>/dev/null || true
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "the run printed:"
    sed 's/^/    /' "$dir/run.out"
    exit 1
}

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$dir/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
wm=$!

bin="$root/build/${VEXLO_RUN_PRESET:-release}/bin"
mkdir -p "$bin"
exec 8>"$bin/.run.lock"
flock 8
"$root/scripts/run" 8>&- >"$dir/run.out" 2>&1 &
run=$!
login=""
for _ in $(seq 1 6000); do # the build, then the client's start
    login=$(xdotool search --onlyvisible --name '^LOGIN$' 2>/dev/null | head -n 1 || true)
    [ -n "$login" ] && break
    kill -0 "$run" 2>/dev/null || fail "the run ended before its login window showed"
    sleep 0.2
done
[ -n "$login" ] || fail "no login window"

# descendants PID: the processes below PID, as "pid starttime" lines (the start
# time tells a process from a later one that took its number).
descendants() {
    local pid child
    for child in $(pgrep -P "$1"); do
        echo "$child $(cut -d' ' -f22 "/proc/$child/stat" 2>/dev/null)"
        descendants "$child"
    done
}
sleep 1
xdotool mousemove --window "$login" 147 67 click 1
for _ in $(seq 1 300); do
    descendants "$run" >"$dir/started"
    while read -r pid _; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = VideoPlayer ] && break 2
    done <"$dir/started"
    sleep 0.1
done
grep -q . "$dir/started" || fail "nothing started"
player=$(while read -r pid _; do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = VideoPlayer ] && echo "$pid"; done <"$dir/started")
[ -n "$player" ] || fail "the Player key started no player"

kill -TERM "$run"
status=0
wait "$run" || status=$?
run=""
sleep 5 # what a run leaves would still run now
left=""
while read -r pid started; do
    if [ -n "$started" ] && [ "$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null)" = "$started" ]; then
        left+="    $(ps -o pid=,ppid=,sid=,args= -p "$pid")"$'\n'
        kill -KILL "$pid" 2>/dev/null || true # ended here, not left to the machine
    fi
done <"$dir/started"
[ -z "$left" ] || fail "still running 5 s after the run ended (the player was $player):"$'\n'"$left"
[ "$status" = 143 ] || fail "the run's status was $status, not 143"
last=$(tail -n 1 "$dir/run.out")
[ "$last" = "scripts/run: INTERRUPTED by SIGTERM" ] || fail "the run's last line was: $last"
grep -q "^run: the client's settings, pointed at the simulator: /.*/Setting.ini$" "$dir/run.out" ||
    fail "the run did not name its Setting.ini"
grep -q "^run: another run uses " "$dir/run.out" || fail "the run did not take a folder of its own"
# The request log stays after a run; this test's is of no use later.
requests=$(sed -n 's/^run: the simulator.s request log (every request the client sends): //p' "$dir/run.out")
[ -z "$requests" ] || rm -f -- "$requests"
echo "the run ended by TERM: all it started ended with it"
