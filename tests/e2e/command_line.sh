#!/bin/sh
# The program's own command line, with no display, as a script or a schedule runs it:
# exit 0 with a set; 3 with a file its user cannot read (the set complete, the file listed);
# 2 on an option it does not know; 130 when stopped with SIGINT, the set removed again. A
# scheduled run leaves its outcome in the user's state folder.
# Runs as root: the unreadable file is read by an account of its own (setpriv).
# Usage: command_line.sh PROGRAM WORK_DIR
set -eu
program="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/profile/Documents" "$work/backups"
fail() { echo "FAILED: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY USERPROFILE="$work/profile" HOME="$work/profile" "$program" "$@"; }

printf 'report' > "$work/profile/Documents/report.txt"
status=0
run --backup-profile --location "$work/backups" > "$work/first.out" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/first.out"; fail "a backup ended with $status, not 0"; }
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
[ -f "$set_dir/backup_manifest.json" ] || fail "no set with a manifest"
grep -q '^Backup Finished$' "$work/first.out" || fail "the final words are not printed"

# A run of the schedule leaves its outcome where the window reads it, a failure too; a run
# of a person leaves nothing there.
runs="$work/state/Vellmorn/vellmorn-scheduled-runs.txt"
XDG_STATE_HOME="$work/state" run --backup-profile --location "$work/backups" --scheduled > "$work/scheduled.out" 2>&1 ||
    { cat "$work/scheduled.out"; fail "a scheduled backup failed"; }
grep -q '^=== .*  Scheduled backup, exit code 0$' "$runs" || fail "the scheduled run left no outcome"
printf 'x' > "$work/a file"
status=0
XDG_STATE_HOME="$work/state" run --backup-profile --location "$work/a file" --scheduled > /dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "a backup into a file ended with $status, not 1"
[ "$(tail -n +2 "$runs" | grep -c '^=== ')" = 1 ] && grep -q 'exit code 1$' "$runs" ||
    fail "the failed scheduled run is not in the log after the first"
XDG_STATE_HOME="$work/state" run --backup-profile --location "$work/backups" > /dev/null 2>&1
[ "$(grep -c '^=== ' "$runs")" = 2 ] || fail "a run without --scheduled went into the log of scheduled runs"

status=0
run --backup-profile --bogus > "$work/usage.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with $status, not 2"
grep -q 'Unknown option: --bogus' "$work/usage.out" || fail "the usage error does not name the option"
run --help | grep -q '^Usage:' || fail "--help prints no usage"

if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    # nobody's profile, with one file only root may read.
    chown -R nobody "$work/profile" "$work/backups"
    printf 'secret' > "$work/profile/Documents/root only.txt"
    chmod 600 "$work/profile/Documents/root only.txt"
    chown root "$work/profile/Documents/root only.txt"
    chmod 755 "$work"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -u DISPLAY USERPROFILE="$work/profile" \
        HOME="$work/profile" "$program" --backup-profile --location "$work/backups" > "$work/partial.out" 2>&1 ||
        status=$?
    [ "$status" = 3 ] || { cat "$work/partial.out"; fail "a backup that could not read a file ended with $status, not 3"; }
    newest=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*' | sort | tail -n 1)
    grep -q 'root only.txt' "$newest/backup_manifest.json" || fail "the manifest does not list the file not copied"
    rm -f "$work/profile/Documents/root only.txt"
fi

# Files enough that the backup is still running when SIGINT comes; when it ended first,
# twice as many.
before=$(find "$work/backups" -mindepth 1 -maxdepth 1 | wc -l)
files=4000
while :; do
    rm -rf "$work/profile/Documents/many"
    mkdir -p "$work/profile/Documents/many"
    head -c $((files * 4096)) /dev/urandom | (cd "$work/profile/Documents/many" && split -b 4096 -a 6 - part)
    # Started straight, not through run(): SIGINT goes to the program itself then (env execs it).
    env -u DISPLAY -u WAYLAND_DISPLAY USERPROFILE="$work/profile" HOME="$work/profile" "$program" \
        --backup-profile --location "$work/backups" --full > "$work/stopped.out" 2>&1 &
    pid=$!
    for _ in $(seq 400); do grep -q 'Backing up' "$work/stopped.out" 2>/dev/null && break; sleep 0.02; done
    kill -INT "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    [ "$status" = 130 ] && break
    [ "$status" = 0 ] || { cat "$work/stopped.out"; fail "a backup stopped with SIGINT ended with $status, not 130"; }
    [ "$files" -lt 128000 ] || fail "no backup of $files files lasted until SIGINT came"
    echo "the backup of $files files ended before SIGINT came; again with more" >&2
    before=$(find "$work/backups" -mindepth 1 -maxdepth 1 | wc -l)
    files=$((files * 2))
done
[ "$(find "$work/backups" -mindepth 1 -maxdepth 1 | wc -l)" = "$before" ] || fail "the stopped backup's set stayed"
grep -q 'Backup Cancelled' "$work/stopped.out" || { cat "$work/stopped.out"; fail "the stop is not said"; }
echo "command line: 0 with a set, 3 with a file not copied, 2 on a bad option, 130 when stopped"
