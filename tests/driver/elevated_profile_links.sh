#!/bin/sh
# Run as root, vellmorn-run follows no link a user made of a profile folder or of a folder on
# the way to one: an Every Profile backup neither reads nor records a profile folder that is
# a link to a folder only root may read, and a restore writes nothing of a profile whose
# recorded path leads through a folder its user swapped for a link to a folder of root's.
# Usage: elevated_profile_links.sh VELLMORN_RUN WORK_DIR
set -eu
driver="$1"
work="$2"
[ "$(id -u)" = 0 ] || { echo "needs root"; exit 77; }
rm -rf "$work"
fail() { echo "FAILED: $*"; exit 1; }
as_mallory() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

users="$work/Users"
mkdir -p "$users/alice/Documents" "$work/backups" "$work/root only/Documents"
printf 'alice' > "$users/alice/Documents/a.txt"
printf 'SECRET' > "$work/root only/Documents/secret.txt"
printf 'SECRET' > "$work/root only/secret loose.txt"
chmod 700 "$work/root only"
ln -s "$work/root only" "$users/mallory"

"$driver" backup-profile --root "$work/backups" --profile "$users/alice" --scope all --users-root "$users" \
    > "$work/backup.jsonl" || fail "the backup failed"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d)
[ "$(cat "$set_dir/Profiles/alice/ProfileFolders/Documents/a.txt")" = alice ] || fail "alice was not backed up"
! grep -rq SECRET "$set_dir" || fail "the folder behind mallory's link was copied"
! grep -q '"profile_name": "mallory"' "$set_dir/backup_manifest.json" || fail "mallory has a record"
grep -qF "Could not be copied: a link; not followed (1):\\n$users/mallory" "$work/backup.jsonl" ||
    fail "the final dialog does not list mallory's link"

# Mallory backs up her own profile, then swaps the folder above it for a link to root's: the
# work folder is one everyone may write in, as /tmp is.
chmod 1777 "$work"
mkdir -p "$work/evil/mallory/Documents" "$work/mallory's backups" "$work/root owned"
printf 'planted' > "$work/evil/mallory/Documents/cronjob"
printf 'planted' > "$work/evil/mallory/.profile"
chown -R nobody:nogroup "$work/evil" "$work/mallory's backups"
as_mallory "$driver" backup-profile --root "$work/mallory's backups" --profile "$work/evil/mallory" \
    > "$work/mallory-backup.jsonl" || fail "mallory's own backup failed"
mallory_set=$(find "$work/mallory's backups" -mindepth 1 -maxdepth 1 -type d)
grep -qF "\"profile_path\": \"$work/evil/mallory\"" "$mallory_set/backup_manifest.json" ||
    fail "mallory's set does not record her profile"
as_mallory mv "$work/evil" "$work/evil.old"
as_mallory ln -s "$work/root owned" "$work/evil"

# It ends with problems: what it refused is listed.
status=0
"$driver" restore-profile --set "$mallory_set" --profile "$users/alice" --users-root "$users" \
    > "$work/restore.jsonl" || status=$?
[ "$status" = 1 ] || fail "the restore exited $status"
[ -z "$(ls -A "$work/root owned")" ] || fail "the restore wrote into root's folder: $(ls -A "$work/root owned")"
# Her recorded profile lies outside the users root given: it is no profile of this machine.
grep -qF "Could not be written: not a profile folder of this PC; nothing was written there (1):\\n$work/evil/mallory" \
    "$work/restore.jsonl" || fail "the final dialog does not list mallory's profile"
echo "no profile link followed as root"
