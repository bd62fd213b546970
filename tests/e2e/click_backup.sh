#!/bin/sh
# End to end, as a person uses the program: starts the real window on a virtual X display,
# reaches "Backup Profile" with the keyboard, answers Yes, waits for "Backup Finished", and
# checks the set that the backup wrote beside the program (the default backup location),
# Pictures taken from where the user moved them, and that the keyboard is back on "Backup
# Profile" once the final dialog is closed.
# Then "Open Backup" shows that folder: in Explorer under Wine, through xdg-open on Linux.
#
# Usage: click_backup.sh linux PROGRAM WORK_DIR
#        click_backup.sh wine  PROGRAM.exe WORK_DIR WINE_RUN
set -eu
# The program runs from a folder of its own, as from a USB stick.
. "$(dirname "$0")/usb_stick.sh"

# The profile: on Linux a folder of the test's own, named by USERPROFILE; under Wine the
# prefix's own user profile, where the test's files go into folders of their own. Its
# Pictures are moved as its user would move them: to drive D: in the registry under Wine,
# to a localized name in user-dirs.dirs on Linux.
if [ "$kind" = wine ]; then
    win() { "$wine_run" "$@" | tr -d '\r'; }
    run="$wine_run"
    . "$(dirname "$0")/../wine/shell_folders.sh"
    profile=$(win winepath -u "$(win cmd /c echo %USERPROFILE%)")
    profile=${profile%/}
    pictures="$work/d/Pics"
else
    profile="$work/profile"
    mkdir -p "$profile/.config"
    export USERPROFILE="$profile" XDG_CONFIG_HOME="$profile/.config"
    printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' > "$profile/.config/user-dirs.dirs"
    pictures="$profile/Bilder"
    # Stands in for the desktop's opener: writes the folder it was asked to show.
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nprintf "%%s" "$1" > "%s/opened"\n' "$work" > "$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    PATH="$work/bin:$PATH"
fi
marker="vellmorn-e2e"
cleanup() {
    rm -rf "$profile/Documents/$marker" "$pictures/$marker" "$profile/$marker loose.txt"
    if [ "$kind" = wine ]; then reset_shell_folders; fi
}
cleanup
if [ "$kind" = wine ]; then
    map_drive d "$work/d"
    move_folder 'My Pictures' 'D:\Pics'
fi
mkdir -p "$profile/Documents/$marker/sub" "$pictures/$marker"
printf 'quarterly report\n' > "$profile/Documents/$marker/report.txt"
head -c 200000 /dev/urandom > "$profile/Documents/$marker/sub/data.bin"
printf 'caf\303\251' > "$pictures/$marker/caf$(printf '\303\251').txt"
printf 'loose' > "$profile/$marker loose.txt"

. "$(dirname "$0")/x_session.sh"

# Starts the program, waits for its window, presses Tab $1 times and then Space, and runs
# the check $2 for what that should bring. The window opens with the keyboard on its first
# control, the checked scope button; the focus chain then runs: the box that links unchanged
# files, location entry, Browse, Open Backup, Backups..., Schedule..., restore source entry,
# Select Backup, Verify Backup, Backup Profile. A key that reached the window before it was ready
# leaves the focus unknown, so a failed check starts afresh (three times at most).
start_and_press() {
    for attempt in 1 2 3; do
        start_program
        main=$(wait_window Vellmorn 120)
        sleep 1
        xdotool windowfocus --sync "$main" 2>/dev/null || true
        sleep 0.5
        for _ in $(seq "$1"); do xdotool key Tab; sleep 0.15; done
        xdotool key space
        "$2" && return 0
        echo "attempt $attempt: $2 failed after Tab x $1 and Space" >&2
        stop_program
    done
    fail "$2 failed three times"
}

question_shown() { question=$(find_window "Start Profile Backup" 20); }
start_and_press 10 question_shown
# Yes is the question's default button; a key lost while the question takes the focus is
# sent again.
for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 25); do xdotool search --name '^Start Profile Backup$' >/dev/null 2>&1 || break 2; sleep 0.2; done
done
done_dialog=$(wait_window "Backup Finished" 120)

set_dir=$(find "$location" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
[ -n "$set_dir" ] || fail "no profile_backup_* folder beside the program"
manifest="$set_dir/backup_manifest.json"
[ -f "$manifest" ] || fail "no manifest in $set_dir"

name=$(basename "$profile")
data="$set_dir/Profiles"
check_same() {
    found=$(find "$data" -path "*/$1" -type f | head -n 1)
    [ -n "$found" ] || fail "$1 is not in the set"
    cmp -s "$2" "$found" || fail "$1 differs from the profile's file"
}
check_same "ProfileFolders/Documents/$marker/report.txt" "$profile/Documents/$marker/report.txt"
check_same "ProfileFolders/Documents/$marker/sub/data.bin" "$profile/Documents/$marker/sub/data.bin"
check_same "ProfileFolders/Pictures/$marker/caf$(printf '\303\251').txt" "$pictures/$marker/caf$(printf '\303\251').txt"
check_same "LooseProfileFiles/$marker loose.txt" "$profile/$marker loose.txt"

# The manifest has the platform's line ends: CR LF on Windows, LF elsewhere.
lines=$(wc -l < "$manifest")
crlf=$(grep -c "$(printf '\r')\$" "$manifest" || true)
if [ "$kind" = wine ]; then
    [ "$lines" -gt 5 ] && [ "$crlf" -eq "$lines" ] || fail "manifest lines: $lines, with CR LF: $crlf"
else
    [ "$lines" -gt 5 ] && [ "$crlf" -eq 0 ] || fail "manifest lines: $lines, with CR LF: $crlf"
fi
grep -q "\"profile_name\": \"$name\"" "$manifest" || fail "the manifest does not name the profile $name"

xdotool windowfocus --sync "$done_dialog" 2>/dev/null || true
xdotool key Return
echo "backup through the window ($kind): $(basename "$set_dir") holds the profile's files and a manifest"

# The final dialog closed, the keyboard is back on "Backup Profile": Space asks again, and
# Escape answers No. A key lost while the window takes the focus back is sent again.
for _ in 1 2 3 4 5; do
    for _ in $(seq 25); do xdotool search --name '^Backup Finished$' >/dev/null 2>&1 || break; sleep 0.2; done
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    xdotool key space
    again=$(find_window "Start Profile Backup" 5) && break
done
[ -n "${again:-}" ] || fail "Space after the final dialog did not reach \"Backup Profile\""
xdotool windowfocus --sync "$again" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 25); do xdotool search --name '^Start Profile Backup$' >/dev/null 2>&1 || break; sleep 0.2; done
echo "the keyboard was back on \"Backup Profile\" after the backup"

# Started again, three steps along the focus chain is "Open Backup".
stop_program
if [ "$kind" = wine ]; then
    # Explorer's window is titled with the folder's name.
    folder_shown() { find_window "$(basename "$location")" 30 >/dev/null; }
else
    folder_shown() {
        for _ in $(seq 50); do [ -f "$work/opened" ] && break; sleep 0.2; done
        [ "$(cat "$work/opened" 2>/dev/null)" = "$location" ]
    }
fi
start_and_press 4 folder_shown
echo "Open Backup showed $(basename "$location")"
