#!/bin/sh
# Loose files whose names the Windows path rules would change or take for a device
# ("name.", "name ", "con.txt", "aux"), in the Wine user's profile folder: a backup with
# vellmorn-run.exe copies each under its own name, verify finds each identical, and a
# restore brings each back.
# Usage: loose_names.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

wine_user_profile
names="vellmorn-e2e trail.|vellmorn-e2e trail |con.txt|aux"
each_name() {
    old_ifs=$IFS
    IFS='|'
    for name in $names; do
        IFS=$old_ifs
        "$@" "$name"
        IFS='|'
    done
    IFS=$old_ifs
}
remove_one() { rm -f "$profile/$1"; }
cleanup() { each_name remove_one; }
trap cleanup EXIT
cleanup
rm -rf "$work"
mkdir -p "$work/backups"
write_one() { printf 'content of %s' "$1" > "$profile/$1"; }
each_name write_one

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" |
    tr -d '\r' > "$work/backup.jsonl" || { cat "$work/backup.jsonl"; fail "the backup failed"; }
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
[ -f "$set_dir/backup_manifest.json" ] || fail "no manifest in $set_dir"
loose="$set_dir/Profiles/$(basename "$profile")/LooseProfileFiles"
in_set() {
    [ "$(cat "$loose/$1" 2>/dev/null)" = "content of $1" ] || fail "\"$1\" is not in the set under its own name"
}
each_name in_set
echo "backup: every loose name is in the set as it is"

set_win=$(win winepath -w "$set_dir")
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" | tr -d '\r' > "$work/verify.jsonl" ||
    { tail -n 3 "$work/verify.jsonl"; fail "verify failed"; }
tail -n 1 "$work/verify.jsonl" | grep -q '"differ":\[\],"not_in_set":\[\],"not_in_profile":\[\]}$' ||
    { tail -n 1 "$work/verify.jsonl"; fail "verify does not find the loose files identical"; }
grep -q 'Could not be read: 0' "$work/verify.jsonl" || { cat "$work/verify.jsonl"; fail "verify could not read a file"; }

cleanup
"$run" "$driver" restore-profile --set "$set_win" --profile "$profile_win" | tr -d '\r' > "$work/restore.jsonl" ||
    { cat "$work/restore.jsonl"; fail "the restore failed"; }
restored() {
    [ "$(cat "$profile/$1" 2>/dev/null)" = "content of $1" ] || fail "\"$1\" was not restored under its own name"
}
each_name restored
echo "restore: every loose name is back in the profile as it was"
