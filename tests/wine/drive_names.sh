#!/bin/sh
# A folder on a Unix file system may hold names that Windows would read as a path: a drive
# prefix ("c:evil.txt") or a stream. Backed up under Wine, such a name is never joined as a
# path: nothing outside the set is read or written, and the file is listed as failed.
# Usage: drive_names.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

rm -rf "$work"
profile="$work/profile/tester"
mkdir -p "$profile/Documents" "$work/backups"
printf 'planted' > "$profile/Documents/c:evil.txt"
printf 'mine' > "$profile/Documents/plain.txt"
drive_c=$(win winepath -u 'C:\')
rm -f "$drive_c/evil.txt"

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" \
    --profile "$(win winepath -w "$profile")" | tr -d '\r' > "$work/events.jsonl" || fail "the backup failed"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
data="$set_dir/Profiles/tester/ProfileFolders/Documents"

[ ! -e "$drive_c/evil.txt" ] || fail "the backup wrote C:\\evil.txt"
[ "$(cat "$data/plain.txt")" = mine ] || fail "plain.txt was not copied"
# Wine shows such a name either as it is or with its colon mapped to a private character;
# either way it must not have become a path elsewhere.
if grep -q 'evil' "$set_dir/backup_manifest.json"; then
    echo "drive names: the name was listed as failed"
else
    [ "$(find "$data" -name '*evil.txt' | wc -l)" -eq 1 ] || fail "the file was neither copied nor listed"
    echo "drive names: Wine maps the colon, and the file was copied inside the set"
fi
