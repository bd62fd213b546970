#!/bin/sh
# End to end under Wine, a backup carried to another PC: the old PC is the build's prefix,
# whose user backs up with the driver (the same job as the window's); the new PC is a
# second prefix of its own, signed in as another user (maria). There the program runs from
# the "USB stick" that holds the set, as a person would start it:
# - Restore Profile (Alt+R) asks with maria's profile picked; Alt+Y answers Yes.
# - maria's notes.txt, written on the new PC after the backup, is newer than the set's: the
#   program asks, and Return keeps it (No is the default, so Alt+Y); every other file is
#   restored into C:\users\maria and nothing is made for the old user.
#
# Usage: carried_set.sh PROGRAM.exe DRIVER.exe WORK_DIR WINE_RUN
set -eu
kind=wine
program="$1"
driver="$2"
work="$3"
old_run="$4"
rm -rf "$work"
mkdir -p "$work/stick"

marker="vellmorn-e2e-carried"
oldwin() { "$old_run" "$@" | tr -d '\r'; }
old_profile=$(oldwin winepath -u "$(oldwin cmd /c echo %USERPROFILE%)")
old_profile=${old_profile%/}
old_user=$(basename "$old_profile")
cleanup() { rm -rf "$old_profile/Documents/$marker" "$old_profile/$marker loose.txt"; }
cleanup
trap cleanup EXIT

# The old PC: two documents and a loose file, written a year ago.
mkdir -p "$old_profile/Documents/$marker"
printf 'the letter' > "$old_profile/Documents/$marker/letter.txt"
printf 'old notes' > "$old_profile/Documents/$marker/notes.txt"
printf 'loose' > "$old_profile/$marker loose.txt"
touch -d '2025-01-01 12:00' "$old_profile/Documents/$marker/letter.txt" "$old_profile/Documents/$marker/notes.txt"
"$old_run" "$driver" backup-profile --root "$(oldwin winepath -w "$work/stick")" \
    --profile "$(oldwin winepath -w "$old_profile")" > "$work/backup.jsonl" ||
    { cat "$work/backup.jsonl"; echo "FAILED: the backup on the old PC failed" >&2; exit 1; }
"$old_run" --end 2>/dev/null || true
cp "$program" "$work/stick/"
app="$work/stick/$(basename "$program")"

# The new PC: a prefix of its own, whose user is maria.
sed -e "s|^export WINEPREFIX=.*|export WINEPREFIX=\"$work/new-pc\"\nexport USER=maria LOGNAME=maria|" \
    "$old_run" > "$work/new-pc-run"
chmod +x "$work/new-pc-run"
wine_run="$work/new-pc-run"
win() { "$wine_run" "$@" | tr -d '\r'; }
profile=$(win winepath -u "$(win cmd /c echo %USERPROFILE%)")
profile=${profile%/}
users=$(dirname "$profile")
[ "$(basename "$profile")" = maria ] || { echo "FAILED: the new PC's user is $(basename "$profile")" >&2; exit 1; }
mkdir -p "$profile/Documents/$marker"
printf 'written on the new PC' > "$profile/Documents/$marker/notes.txt"

trap - EXIT
. "$(dirname "$0")/x_session.sh"

start_program
main=$(wait_window Vellmorn 120)
sleep 1
question=$(press_until "$main" alt+r "Start Profile Restore")
keys_to "$question" alt+y
window_gone "Start Profile Restore" || fail "Alt+Y did not answer the restore question"
newer=$(wait_window "Newer Files on This PC" 60)
keys_to "$newer" alt+y
window_gone "Newer Files on This PC" || fail "Alt+Y did not answer the question on newer files"
dialog=$(wait_window "Restore Finished" 120)
keys_to "$dialog" Return
window_gone "Restore Finished" || fail "Return did not close the final dialog"

[ "$(cat "$profile/Documents/$marker/letter.txt" 2>/dev/null)" = "the letter" ] || fail "letter.txt is not in maria's profile"
[ "$(cat "$profile/$marker loose.txt" 2>/dev/null)" = "loose" ] || fail "the loose file is not in maria's profile"
[ "$(cat "$profile/Documents/$marker/notes.txt")" = "written on the new PC" ] || fail "the newer notes.txt was replaced"
[ ! -e "$users/$old_user" ] || fail "the restore made $users/$old_user"
echo "a set carried to another PC and user: restored into maria's profile, her newer file kept"
