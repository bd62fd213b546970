#!/bin/sh
# Without a display, scripts/start-window puts the window on a virtual X server and says
# where it is and how to stop it; what it says is then done: the window is found on that
# display, and the stop command ends the program.
# Usage: start_without_display.sh START_WINDOW PROGRAM WORK_DIR
set -eu
start="$1"
program="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work/profile"
fail() { echo "FAILED: $*" >&2; cat "$work/out" >&2 || true; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY USERPROFILE="$work/profile" QT_QPA_PLATFORM=xcb \
    sh "$start" "$program" >"$work/out" 2>"$work/err" &
runner=$!
trap 'kill "$runner" 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q "To stop it" "$work/out" 2>/dev/null && break; sleep 0.2; done
display=$(sed -n 's/^The window is on the virtual X display \(:[0-9]*\) (X authority file: \(.*\)); nothing shows on this screen\.$/\1/p' "$work/out")
authority=$(sed -n 's/^The window is on the virtual X display :[0-9]* (X authority file: \(.*\)); nothing shows on this screen\.$/\1/p' "$work/out")
stop=$(sed -n 's/^To stop it, press Ctrl+C here or run: \(kill [0-9]*\)$/\1/p' "$work/out")
[ -n "$display" ] && [ -n "$authority" ] && [ -n "$stop" ] || fail "no display or stop command said"

found=""
for _ in $(seq 100); do
    found=$(DISPLAY="$display" XAUTHORITY="$authority" xdotool search --onlyvisible --name '^Vellmorn$' 2>/dev/null) && break
    sleep 0.2
done
[ -n "$found" ] || fail "no Vellmorn window on $display"

$stop
for _ in $(seq 100); do kill -0 "${stop#kill }" 2>/dev/null || break; sleep 0.1; done
kill -0 "${stop#kill }" 2>/dev/null && fail "\"$stop\" did not end the program"
wait "$runner" 2>/dev/null || true
echo "the window was on $display and \"$stop\" ended it"
