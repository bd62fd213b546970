#!/bin/sh
# The tool kept on the Desktop, with its backups beside it: a backup of the profile copies
# neither the program nor an earlier backup, and says so. Run with vellmorn-run placed
# there, the program that backs up.
# Usage: nested_backups.sh VELLMORN_RUN WORK_DIR
set -eu
work="$2"
rm -rf "$work"
home="$work/home/ann"
tools="$home/Desktop/Vellmorn tools"
earlier="$tools/profile_backup_2020-01-01_00-00-00"
mkdir -p "$earlier" "$home/Documents"
printf '{}' > "$earlier/backup_manifest.json"
printf 'an earlier backup' > "$earlier/old.txt"
printf 'mine' > "$home/Documents/letter.txt"
cp "$1" "$tools/"
driver="$tools/$(basename "$1")"

fail() { echo "FAILED: $*"; exit 1; }
export HOME="$home"
unset USERPROFILE XDG_CONFIG_HOME

"$driver" backup-profile --root "$tools" --profile "$home" > "$work/backup.jsonl" || fail "the backup failed"
set_dir=$(find "$tools" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*' ! -path "$earlier")
[ -f "$set_dir/backup_manifest.json" ] || fail "no new set with a manifest in $tools"
[ "$(cat "$set_dir/Profiles/ann/ProfileFolders/Documents/letter.txt")" = mine ] || fail "letter.txt was not backed up"
copied="$set_dir/Profiles/ann/ProfileFolders/Desktop"
[ -z "$(find "$copied" -name "$(basename "$driver")")" ] || fail "the program was copied into the set"
[ -z "$(find "$copied" -name 'profile_backup_*')" ] || fail "a backup was copied into the set"
grep -qF 'the backups kept there (1 so far) and the program itself are left out of it.' "$work/backup.jsonl" ||
    fail "the final dialog does not say what was left out"
echo "nested backups: the program and the earlier backup on the Desktop stayed out of the set, and it said so"
