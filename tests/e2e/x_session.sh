# Read by the end-to-end scripts: a virtual X display of their own, the program started on
# it, waiting for its windows and sending them keys. Needs $kind (linux or wine), $work,
# $app, and for Wine $wine_run and win(); the script defines cleanup, run when it ends.

fail() { echo "FAILED: $*" >&2; exit 1; }

# Xvfb writes the number it took. Without -noreset the server resets when its last client
# leaves, and a program started then cannot connect.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
program_pid=""
finish() {
    status=$?
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    # Explorer and Wine's desktop outlive the program.
    [ "$kind" = wine ] && "$wine_run" --end 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    cleanup
    exit "$status"
}
trap finish EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Starts the program in the background; its output goes to program.log.
start_program() {
    if [ "$kind" = wine ]; then
        VELLMORN_WINE_DISPLAY="$DISPLAY" "$wine_run" "$(win winepath -w "$app")" >>"$work/program.log" 2>&1 &
    else
        QT_QPA_PLATFORM=xcb "$app" >>"$work/program.log" 2>&1 &
    fi
    program_pid=$!
}

# Waits up to $2 seconds for a shown window titled exactly $1 and prints its id; fails
# quietly when none came.
find_window() {
    for _ in $(seq $(( $2 * 5 ))); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/program.log")"
        sleep 0.2
    done
    return 1
}
wait_window() { find_window "$@" || fail "no window titled \"$1\" within $2 s"; }

# Waits up to 5 s for the window titled exactly $1 to go; true when it went.
window_gone() {
    for _ in $(seq 25); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}

stop_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    for _ in $(seq 100); do xdotool search --name '^Vellmorn$' >/dev/null 2>&1 || break; sleep 0.2; done
}

# Sends keys $2... to the window $1, once it has the keyboard.
keys_to() {
    window="$1"
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key "$@"
}

# Presses $2 in the window $1 until a window titled $3 shows (a key lost while the window
# takes the focus is sent again); prints its id.
press_until() {
    for _ in 1 2 3 4 5; do
        keys_to "$1" "$2"
        find_window "$3" 10 && return 0
    done
    fail "$2 did not bring \"$3\""
}
