#!/bin/sh
# Run as root, nothing another account wrote widens what a job reads or writes: a profile's
# folder settings naming a folder only root may read, or another user's home, are not
# followed; a set planted in a backup location everyone may write to (1777) is neither the
# previous set of the next backup (its record a pipe that would block) nor restored to the
# place its manifest names outside every profile.
# Usage: elevated_trust.sh VELLMORN_RUN WORK_DIR
set -eu
driver="$1"
work="$2"
[ "$(id -u)" = 0 ] || { echo "needs root"; exit 77; }
rm -rf "$work"
fail() { echo "FAILED: $*"; exit 1; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

users="$work/Users"
location="$work/shared backups"
mkdir -p "$users/alice/Music" "$users/bob" "$location" "$work/root only" "$work/system"
chmod 755 "$work"
printf 'alice music' > "$users/alice/Music/song.mp3"
printf 'SECRET' > "$work/root only/shadow"
printf 'BOB SECRET' > "$users/bob/diary.txt"
chmod 700 "$work/root only" "$users/bob"
mkdir -p "$users/alice/.config"
printf 'XDG_MUSIC_DIR="%s"\nXDG_DOCUMENTS_DIR="%s"\n' "$work/root only" "$users/bob" \
    > "$users/alice/.config/user-dirs.dirs"
chown -R nobody:nogroup "$users/alice"
chown -R 23456:23456 "$users/bob"
chmod 1777 "$location"

"$driver" backup-profile --root "$location" --profile "$users/alice" --scope all --users-root "$users" \
    > "$work/backup.jsonl" || fail "the backup failed"
first=$(find "$location" -mindepth 1 -maxdepth 1 -type d)
! grep -rq SECRET "$first/Profiles/alice" || fail "a folder alice's settings name but she does not own was copied"
[ "$(cat "$first/Profiles/alice/ProfileFolders/Music/song.mp3")" = "alice music" ] ||
    fail "alice's usual Music was not taken instead"
grep -qF "Music of alice points to $work/root only, which its account does not own: not backed up" \
    "$work/backup.jsonl" || fail "the final dialog does not say why Music was not taken from where it points"

# nobody plants a newer set of every profile with a manifest of her own and a pipe as its record.
planted="$location/all_profiles_backup_2099-01-01_00-00-00"
as_nobody mkdir -p "$planted/Profiles/x/LooseProfileFiles"
as_nobody sh -c "printf planted > '$planted/Profiles/x/LooseProfileFiles/cron'"
as_nobody mkfifo "$planted/file_record.vellmorn"
as_nobody sh -c "cat > '$planted/backup_manifest.json'" <<JSON
{"backup_type": "profile", "created": "2099-01-01T00:00:00", "profile_scope": "all",
 "source_profiles": [{"profile_name": "x", "profile_path": "$work/system", "data_folder": "x"},
                     {"profile_name": "alice", "profile_path": "$users/alice", "data_folder": "x"}]}
JSON

"$driver" list --root "$location" > "$work/list.jsonl" || fail "list failed"
grep -F '"name":"all_profiles_backup_2099-01-01_00-00-00"' "$work/list.jsonl" | grep -qF '"made_by":"nobody"' ||
    fail "the planted set is not listed as made by another account: $(cat "$work/list.jsonl")"

# The next backup links from root's own set and never opens the planted record (a pipe would
# block it for ever: the test's time-out would say so).
"$driver" backup-profile --root "$location" --profile "$users/alice" --scope all --users-root "$users" \
    > "$work/second.jsonl" || fail "the second backup failed"
grep -q 'unchanged since [0-9-]* [0-9:]* (linked)' "$work/second.jsonl" ||
    fail "the second backup did not link from root's own set"

# A root restore of the planted set writes nothing outside this machine's profiles.
# It ends with problems: what it refused is listed.
status=0
"$driver" restore-profile --set "$planted" --profile "$users/alice" --users-root "$users" \
    > "$work/restore.jsonl" || status=$?
[ "$status" = 1 ] || fail "the restore exited $status"
[ -z "$(ls -A "$work/system")" ] || fail "the restore wrote outside every profile: $(ls -A "$work/system")"
grep -qF "not a profile folder of this PC; nothing was written there (1):\\n$work/system" "$work/restore.jsonl" ||
    fail "the final dialog does not list the recorded path it refused"
echo "nothing another account wrote was trusted"
