#!/bin/sh
# End to end under Wine, as a person moving to a new PC uses the program, kept on the
# Desktop beside a backup made on the old one (recorded from C:\users\john, who has no
# profile here):
# - Restore Profile asks with the logged-in profile picked and No as the default: Return
#   restores nothing; Alt+Y restores into the logged-in profile and nothing is made at
#   C:\users\john.
# - Backup Profile then copies neither the program nor either backup beside it, though
#   they lie in the Desktop it backs up.
# - Closed during a backup, the window asks whether to stop it; the backup ends while the
#   question is open, and the question goes with its end, the window staying open.
#
# Usage: new_pc.sh PROGRAM.exe WORK_DIR WINE_RUN
set -eu
kind=wine
program="$1"
work="$2"
wine_run="$3"
rm -rf "$work"
mkdir -p "$work"

win() { "$wine_run" "$@" | tr -d '\r'; }
profile=$(win winepath -u "$(win cmd /c echo %USERPROFILE%)")
profile=${profile%/}
users=$(dirname "$profile")
marker="vellmorn-e2e-new-pc"
tools="$profile/Desktop/$marker tools $(printf '\303\274')"
old_set="$tools/profile_backup_2020-01-01_00-00-00"
cleanup() {
    rm -rf "$tools" "$profile/Documents/$marker" "$profile/$marker notes.txt"
}
cleanup
[ ! -e "$users/john" ] || { echo "FAILED: $users/john exists before the test" >&2; exit 1; }

mkdir -p "$tools" "$old_set/Profiles/john/ProfileFolders/Documents/$marker" "$old_set/Profiles/john/LooseProfileFiles"
cp "$program" "$tools/"
app="$tools/$(basename "$program")"
printf 'my cv' > "$old_set/Profiles/john/ProfileFolders/Documents/$marker/cv.txt"
printf 'notes' > "$old_set/Profiles/john/LooseProfileFiles/$marker notes.txt"
cat > "$old_set/backup_manifest.json" <<JSON
{
  "app_name": "Vellmorn",
  "version": "6.1",
  "backup_type": "profile",
  "profile_scope": "current",
  "created": "2020-01-01T00:00:00.000000",
  "source_profiles": [
    {
      "profile_name": "john",
      "profile_path": "C:\\\\users\\\\john",
      "included_profile_folders": ["Documents"],
      "included_loose_files": ["$marker notes.txt"]
    }
  ],
  "chrome_included": false,
  "locked_files": []
}
JSON

. "$(dirname "$0")/x_session.sh"

# Presses Alt+$1 in the main window until a window titled $2 shows; prints its id.
ask_with() { press_until "$main" "alt+$1" "$2"; }

# Closes the final dialog titled $1 with Return.
close_final() {
    dialog=$(wait_window "$1" 300)
    for _ in 1 2 3 4 5; do
        keys_to "$dialog" Return
        window_gone "$1" && return 0
    done
    fail "\"$1\" did not close"
}

start_program
main=$(wait_window Vellmorn 120)
sleep 1

# The restore: Return answers No.
question=$(ask_with r "Start Profile Restore")
keys_to "$question" Return
window_gone "Start Profile Restore" || fail "Return did not answer the restore question"
[ ! -e "$profile/Documents/$marker" ] || fail "No restored files"
# Alt+Y restores into the profile picked, the logged-in one.
question=$(ask_with r "Start Profile Restore")
keys_to "$question" alt+y
window_gone "Start Profile Restore" || fail "Alt+Y did not answer the restore question"
close_final "Restore Finished"
[ "$(cat "$profile/Documents/$marker/cv.txt" 2>/dev/null)" = "my cv" ] || fail "cv.txt is not in the logged-in profile"
[ "$(cat "$profile/$marker notes.txt" 2>/dev/null)" = "notes" ] || fail "the loose file is not in the logged-in profile"
[ ! -e "$users/john" ] || fail "the restore made $users/john"
echo "restore onto a new PC: into the logged-in profile, nothing made for john"

# The backup: the program and the old set lie in the Desktop it takes.
question=$(ask_with b "Start Profile Backup")
keys_to "$question" Return
close_final "Backup Finished"
set_dir=$(find "$tools" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*' ! -path "$old_set")
[ -f "$set_dir/backup_manifest.json" ] || fail "no new set with a manifest beside the program"
copied="$set_dir/Profiles/$(basename "$profile")/ProfileFolders"
[ -f "$copied/Documents/$marker/cv.txt" ] || fail "the restored cv.txt is not in the new set"
[ -z "$(find "$copied" -name "$(basename "$program")")" ] || fail "the program was copied into the set"
[ -z "$(find "$copied" -name 'profile_backup_*')" ] || fail "a backup was copied into the set"
echo "backup from the Desktop: neither the program nor a backup beside it went into the set"

# Closing during a backup: files enough that the backup is still running when the question
# shows; when it ended first (the window then just closes), twice as many.
files=1000
while :; do
    rm -rf "$profile/Documents/$marker/many"
    mkdir -p "$profile/Documents/$marker/many"
    head -c $((files * 16384)) /dev/urandom | (cd "$profile/Documents/$marker/many" && split -b 16384 -a 5 - part)
    question=$(ask_with b "Start Profile Backup")
    keys_to "$question" Return
    window_gone "Start Profile Backup" || fail "Return did not answer the backup question"
    keys_to "$main" alt+F4
    stop=""
    for _ in $(seq 100); do
        stop=$(xdotool search --onlyvisible --name '^Stop the Job\?$' 2>/dev/null | head -n 1) || true
        [ -n "$stop" ] && break
        if ! kill -0 "$program_pid" 2>/dev/null || xdotool search --onlyvisible --name '^Backup Finished$' >/dev/null 2>&1; then
            break
        fi
        sleep 0.1
    done
    [ -n "$stop" ] && break
    [ "$files" -lt 32000 ] || fail "no backup of $files files lasted until the close question showed"
    echo "the backup of $files files ended before the close question showed; again with more" >&2
    kill -0 "$program_pid" 2>/dev/null || { start_program; main=$(wait_window Vellmorn 120); sleep 1; }
    [ -z "$(xdotool search --onlyvisible --name '^Backup Finished$' 2>/dev/null)" ] || close_final "Backup Finished"
    files=$((files * 2))
done
# Unanswered, the question goes when the backup ends; the window stays.
wait_window "Backup Finished" 600 >/dev/null
window_gone 'Stop the Job\?' || fail "the close question stayed after the backup ended"
close_final "Backup Finished"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the window closed though nobody said Yes"
xdotool search --onlyvisible --name '^Vellmorn$' >/dev/null || fail "the main window is gone"
[ -z "$(xdotool search --onlyvisible --name '^Stop the Job\?$' 2>/dev/null)" ] || fail "the close question came back"
echo "closed during a backup of $files files: the question went when the backup ended, and the window stayed"
