#!/bin/sh
# vellmorn.exe's own command line under Wine, started from a console as a person or a
# script would (wine cmd /c): its progress and final words in that console, exit 0 with a
# set in the location, 2 on an option it does not know, and --help's usage.
# Usage: command_line.sh WINE_RUN VELLMORN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"
program="$driver"

wine_user_profile
marker="vellmorn-e2e-command-line"
rm -rf "$work"
mkdir -p "$work/backups"
runs_log="$profile/AppData/Local/Vellmorn/vellmorn-scheduled-runs.txt"
cleanup() { rm -rf "$profile/Documents/$marker" "$runs_log"; }
trap cleanup EXIT
cleanup
mkdir -p "$profile/Documents/$marker"
printf 'report' > "$profile/Documents/$marker/report.txt"
exe=$(win winepath -w "$program")
location=$(win winepath -w "$work/backups")

# Its exit code is the program's; the carriage returns go after.
status=0
"$run" cmd /c "$exe" --backup-profile --location "$location" --folders Documents > "$work/backup.raw" 2>&1 ||
    status=$?
tr -d '\r' < "$work/backup.raw" > "$work/backup.out"
[ "$status" = 0 ] || { cat "$work/backup.out"; fail "a backup ended with $status, not 0"; }
grep -q '^Backup Finished$' "$work/backup.out" || { cat "$work/backup.out"; fail "the console shows no final words"; }
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
[ -f "$set_dir/backup_manifest.json" ] || fail "no set with a manifest"
[ -f "$set_dir/Profiles/$(basename "$profile")/ProfileFolders/Documents/$marker/report.txt" ] || fail "the file is not in the set"
grep -q 'Profile backup of' "$work/backups/vellmorn-log.txt" || fail "the backup left no log"

status=0
"$run" cmd /c "$exe" --backup-profile --bogus > "$work/usage.raw" 2>&1 || status=$?
tr -d '\r' < "$work/usage.raw" > "$work/usage.out"
[ "$status" = 2 ] || fail "an unknown option ended with $status, not 2"
grep -q 'Unknown option: --bogus' "$work/usage.out" || { cat "$work/usage.out"; fail "the usage error is not in the console"; }
win cmd /c "$exe" --help | grep -q '^Usage:' || fail "--help prints no usage"

# A scheduled run whose drive is not connected: exit 1, said in the console and left in the
# log of scheduled runs, which the window reads.
status=0
"$run" cmd /c "$exe" --backup-profile --location "$location" \
    --volume '\\?\Volume{00000000-0000-0000-0000-000000000000}\' --scheduled > "$work/absent.raw" 2>&1 || status=$?
tr -d '\r' < "$work/absent.raw" > "$work/absent.out"
[ "$status" = 1 ] || { cat "$work/absent.out"; fail "a backup to a drive not connected ended with $status, not 1"; }
grep -q 'is not connected' "$work/absent.out" || { cat "$work/absent.out"; fail "the console does not say why"; }
grep -q 'Scheduled backup, exit code 1' "$runs_log" && grep -q 'is not connected' "$runs_log" ||
    fail "the log of scheduled runs does not hold the failure"
echo "vellmorn.exe's command line: its words in the console, 0 with a set, 2 on a bad option, 1 without its drive"
