#!/bin/sh
# Backs up some folders of the Wine user's profile with vellmorn-run.exe --folders, then
# restores from that set one folder into another folder (--folders with --to) and one file
# to its place in the profile (--item), and refuses a folder name it does not know.
# Usage: chosen_items.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

wine_user_profile
marker="vellmorn-e2e-chosen"
rm -rf "$work"
mkdir -p "$work/backups"
cleanup() { rm -rf "$profile/Documents/$marker" "$profile/Pictures/$marker" "$profile/$marker loose.txt"; }
trap cleanup EXIT
cleanup
mkdir -p "$profile/Documents/$marker/Letters" "$profile/Pictures/$marker"
printf 'bank' > "$profile/Documents/$marker/Letters/to bank.txt"
printf 'beach' > "$profile/Pictures/$marker/beach.jpg"
printf 'loose' > "$profile/$marker loose.txt"

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" \
    --folders documents,LooseFiles > "$work/backup.raw" || { cat "$work/backup.raw"; fail "the backup failed"; }
tr -d '\r' < "$work/backup.raw" > "$work/backup.jsonl"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
data="$set_dir/Profiles/$(basename "$profile")"
[ -f "$data/ProfileFolders/Documents/$marker/Letters/to bank.txt" ] || fail "Documents is not in the set"
[ -f "$data/LooseProfileFiles/$marker loose.txt" ] || fail "the loose file is not in the set"
[ ! -e "$data/ProfileFolders/Pictures" ] || fail "Pictures, left out, is in the set"
tr -d '\r' < "$set_dir/backup_manifest.json" | grep -q '"left_out_by_choice"' || fail "the manifest does not say what was left out"
grep -qF 'Left out (your choice): Desktop, Pictures, Music, Downloads, Videos.' "$work/backup.jsonl" ||
    fail "the final dialog does not say what was left out by choice"

"$run" "$driver" restore-profile --set "$(win winepath -w "$set_dir")" --profile "$profile_win" --folders Documents \
    --to "$(win winepath -w "$work/look")" > "$work/into.jsonl" || { cat "$work/into.jsonl"; fail "the restore into a folder failed"; }
[ "$(cat "$work/look/Documents/$marker/Letters/to bank.txt")" = bank ] || fail "Documents is not in the folder chosen"
[ ! -e "$work/look/$marker loose.txt" ] || fail "the loose file, not chosen, was restored"

rm -rf "$profile/Documents/$marker"
"$run" "$driver" restore-profile --set "$(win winepath -w "$set_dir")" --profile "$profile_win" \
    --item "ProfileFolders\\Documents\\$marker\\Letters\\to bank.txt" > "$work/item.jsonl" ||
    { cat "$work/item.jsonl"; fail "the restore of one file failed"; }
[ "$(cat "$profile/Documents/$marker/Letters/to bank.txt")" = bank ] || fail "the file is not back in its place"

status=0
"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" \
    --folders Documents,AppData > /dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown folder name ended with $status, not 2"
echo "chosen items: a backup of two of them, a folder into another folder, one file to its place"
