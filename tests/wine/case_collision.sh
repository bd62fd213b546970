#!/bin/sh
# Names that differ only in case are distinct on Linux but one file on Windows. Backed up
# under Wine (whose drives ignore case as Windows does), one of them is copied and the
# others fail with their paths listed, instead of silently replacing it; of two folders
# "Dir" and "dir" one is copied whole and every file of the other is listed.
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
mkdir -p "$profile/Documents/Dir" "$profile/Documents/dir/sub"
printf 'upper f1' > "$profile/Documents/Dir/f1"
printf 'lower f1' > "$profile/Documents/dir/f1"
printf 'lower deep' > "$profile/Documents/dir/sub/deep"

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
# One folder of the pair, holding its own files only.
[ "$(find "$data/ProfileFolders/Documents" -maxdepth 1 -iname 'dir' | wc -l)" -eq 1 ] || fail "not one dir in the set"
copied_dir=$(find "$data/ProfileFolders/Documents" -maxdepth 1 -iname 'dir')
case "$(cat "$copied_dir/f1")" in
"upper f1") [ ! -e "$copied_dir/sub" ] || fail "dir's files went into Dir" ; dir_failures=2 ;;
"lower f1") [ "$(cat "$copied_dir/sub/deep")" = "lower deep" ] || fail "dir is not whole" ; dir_failures=1 ;;
*) fail "the copied folder's f1 holds \"$(cat "$copied_dir/f1")\"" ;;
esac
grep -q 'in a folder whose name differs only in letter case from one already copied' "$work/events.jsonl" ||
    fail "the files of the second folder are not listed with their reason"
grep -q '"text":"Done: tester:Documents (partial),.*tester:Loose Files (partial)' "$work/events.jsonl" ||
    fail "the items are not partial: $(grep '"summary"' "$work/events.jsonl" | tail -n 1)"
failed=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["locked_files"]))' \
    "$set_dir/backup_manifest.json")
[ "$failed" -eq $((3 + dir_failures)) ] || fail "$failed files listed as failed, not $((3 + dir_failures))"
echo "case collisions: one file and one folder of each name kept, the $failed others listed as failed"
