#!/bin/sh
# The tool kept on the Desktop, as people keep a download, with its backups beside it: a
# backup of the Wine user's profile copies neither the program nor an earlier backup, and
# says so. Run with vellmorn-run.exe placed there, the program that backs up.
# Usage: nested_backups.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

wine_user_profile
tools="$profile/Desktop/Vellmorn nest test"
earlier="$tools/profile_backup_2020-01-01_00-00-00"
cleanup() { rm -rf "$tools"; }
trap cleanup EXIT
cleanup
rm -rf "$work"
mkdir -p "$work" "$earlier"
printf '{}' > "$earlier/backup_manifest.json"
printf 'an earlier backup' > "$earlier/old.txt"
cp "$driver" "$tools/"
tools_win="$profile_win\\Desktop\\Vellmorn nest test"

"$run" "$tools_win\\$(basename "$driver")" backup-profile --root "$tools_win" --profile "$profile_win" |
    tr -d '\r' > "$work/backup.jsonl" || { cat "$work/backup.jsonl"; fail "the backup failed"; }
set_dir=$(find "$tools" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*' ! -path "$earlier")
[ -f "$set_dir/backup_manifest.json" ] || fail "no new set with a manifest in $tools"
copied="$set_dir/Profiles/$(basename "$profile")/ProfileFolders/Desktop"
[ -z "$(find "$copied" -name "$(basename "$driver")")" ] || fail "the program was copied into the set"
[ -z "$(find "$copied" -name 'profile_backup_*')" ] || fail "a backup was copied into the set"
grep -qF 'lies inside a folder this backup takes: the backups kept there (1 so far) and the program itself are left out of it.' \
    "$work/backup.jsonl" || { grep '"event":"warning"' "$work/backup.jsonl"; fail "the final dialog does not say what was left out"; }
echo "nested backups: the program and the earlier backup on the Desktop stayed out of the set, and it said so"
