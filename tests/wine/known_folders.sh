#!/bin/sh
# Documents and Pictures moved to drive D:, Desktop and Downloads into OneDrive, recorded in the Wine
# user's registry as Windows records them. A backup of the user's profile takes the moved
# folders' files (not what is left in the profile's old Documents), leaves the OneDrive one
# out and says so; Verify Backup compares the moved places, and a restore writes back there.
# Usage: known_folders.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"
. "$(dirname "$0")/shell_folders.sh"

wine_user_profile
name=$(basename "$profile")

rm -rf "$work"
mkdir -p "$work/d/Docs" "$work/d/Pics/holiday" "$work/backups"
cleanup() {
    reset_shell_folders
    rm -rf "$profile/OneDrive" "$profile/Documents/vellmorn-old.txt"
}
trap cleanup EXIT
cleanup

map_drive d "$work/d"
move_folder Personal 'D:\Docs'
move_folder 'My Pictures' 'D:\Pics'
move_folder Desktop '%USERPROFILE%\OneDrive\Desktop'
# OneDrive's own folder need not be named so: its client records where it is.
onedrive_account 'D:\Cloud'
move_folder '{374DE290-123F-4565-9164-39C4925E467B}' 'D:\Cloud\Downloads'
mkdir -p "$work/d/Cloud/Downloads"
printf 'synced' > "$work/d/Cloud/Downloads/setup.exe"
# A drive that is not there now, and a value left empty.
move_folder 'My Music' 'D:\Gone'
move_folder 'My Videos' ''
printf 'thesis' > "$work/d/Docs/thesis.txt"
head -c 100000 /dev/urandom > "$work/d/Pics/holiday/beach.bin"
mkdir -p "$profile/OneDrive/Desktop"
printf 'synced' > "$profile/OneDrive/Desktop/cloud.txt"
# What the old Documents still holds is no longer the user's Documents.
printf 'old' > "$profile/Documents/vellmorn-old.txt"

status=0
"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" |
    tr -d '\r' > "$work/backup.jsonl" || status=$?
[ "$status" = 0 ] || { cat "$work/backup.jsonl"; fail "the backup failed"; }
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
data="$set_dir/Profiles/$name/ProfileFolders"

cmp -s "$work/d/Docs/thesis.txt" "$data/Documents/thesis.txt" || fail "D:\\Docs\\thesis.txt is not in the set"
cmp -s "$work/d/Pics/holiday/beach.bin" "$data/Pictures/holiday/beach.bin" || fail "D:\\Pics is not in the set"
[ ! -e "$data/Documents/vellmorn-old.txt" ] || fail "the old Documents folder was backed up"
[ ! -e "$data/Desktop" ] || fail "the Desktop in OneDrive was backed up"
[ ! -e "$data/Downloads" ] || fail "the Downloads in OneDrive was backed up"
# As the JSON line holds it: every backslash doubled.
desktop_note=$(printf '%s' "Desktop is in OneDrive ($profile_win\\OneDrive\\Desktop): not backed up" | sed 's/\\/\\\\/g')
grep '"event":"warning"' "$work/backup.jsonl" | grep -qF "$desktop_note" ||
    { grep '"event":"warning"' "$work/backup.jsonl"; fail "the final dialog does not say Desktop was left out"; }
for note in 'Music of '"$name"' is set to D:\\Gone, which was not found' \
            'Where Videos of '"$name"' is could not be read (the setting is empty)' \
            'Downloads is in OneDrive (D:\\Cloud\\Downloads): not backed up'; do
    grep '"event":"warning"' "$work/backup.jsonl" | grep -qF "$note" || fail "the final dialog does not say: $note"
done
manifest="$set_dir/backup_manifest.json"
tr -d '\r' < "$manifest" | grep -qF '"Documents": "D:\\Docs"' || { cat "$manifest"; fail "the manifest does not say where Documents was"; }

set_win=$(win winepath -w "$set_dir")
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" | tr -d '\r' > "$work/verify.jsonl" ||
    { tail -n 2 "$work/verify.jsonl"; fail "a fresh set does not verify against the moved folders"; }

rm "$work/d/Docs/thesis.txt" "$work/d/Pics/holiday/beach.bin"
"$run" "$driver" restore-profile --set "$set_win" --profile "$profile_win" | tr -d '\r' > "$work/restore.jsonl" ||
    fail "the restore failed"
cmp -s "$work/d/Docs/thesis.txt" "$data/Documents/thesis.txt" || fail "thesis.txt was not restored to D:\\Docs"
cmp -s "$work/d/Pics/holiday/beach.bin" "$data/Pictures/holiday/beach.bin" || fail "beach.bin was not restored to D:\\Pics"
[ ! -e "$profile/Documents/thesis.txt" ] || fail "thesis.txt was restored into the old Documents"
echo "moved folders: backed up from and restored to D:, the OneDrive Desktop left out and said so"
