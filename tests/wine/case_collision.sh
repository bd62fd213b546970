#!/bin/sh
# Names that differ only in case are distinct on Linux but one file on Windows. Backed up
# under Wine (whose drives ignore case as Windows does), one of them is copied and the
# others fail with their paths listed, instead of silently replacing it.
# Usage: case_collision.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

rm -rf "$work"
profile="$work/profile/tester"
mkdir -p "$profile/Documents" "$work/backups"
printf 'first' > "$profile/Documents/Case.txt"
printf 'second' > "$profile/Documents/case.txt"
printf 'third' > "$profile/Documents/CASE.TXT"
printf 'other' > "$profile/Documents/other.txt"
printf 'loose one' > "$profile/Notes.txt"
printf 'loose two' > "$profile/notes.txt"

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" \
    --profile "$(win winepath -w "$profile")" | tr -d '\r' > "$work/events.jsonl" || fail "the backup failed"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
data="$set_dir/Profiles/tester"

# One file of each name, holding one of the sources' content, and nothing lost silently.
[ "$(find "$data/ProfileFolders/Documents" -iname 'case.txt' | wc -l)" -eq 1 ] || fail "not one case.txt in the set"
kept=$(cat "$(find "$data/ProfileFolders/Documents" -iname 'case.txt')")
case "$kept" in first | second | third) ;; *) fail "case.txt holds \"$kept\"" ;; esac
[ "$(cat "$data/ProfileFolders/Documents/other.txt")" = other ] || fail "other.txt was not copied"
[ "$(find "$data/LooseProfileFiles" -iname 'notes.txt' | wc -l)" -eq 1 ] || fail "not one notes.txt in the set"
grep -q '"text":"Done: tester:Documents (partial),.*tester:Loose Files (partial)' "$work/events.jsonl" ||
    fail "the items are not partial: $(grep '"summary"' "$work/events.jsonl" | tail -n 1)"
failed=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["locked_files"]))' \
    "$set_dir/backup_manifest.json")
[ "$failed" -eq 3 ] || fail "$failed files listed as failed, not 3"
echo "case collisions: one file of each name kept, the 3 others listed as failed"
