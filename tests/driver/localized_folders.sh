#!/bin/sh
# vellmorn-run for the logged-in user of a German desktop: HOME is the profile and
# ~/.config/user-dirs.dirs names ~/Dokumente. The files of ~/Dokumente are backed up as
# Documents, verified there, and restored there.
# Usage: localized_folders.sh VELLMORN_RUN WORK_DIR
set -eu
driver="$1"
work="$2"
rm -rf "$work"
home="$work/home/jonas"
mkdir -p "$home/.config" "$home/Dokumente/Steuer" "$home/Documents" "$work/backups"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n' > "$home/.config/user-dirs.dirs"
printf 'tax' > "$home/Dokumente/Steuer/2025.txt"
printf 'stale' > "$home/Documents/old.txt"

fail() { echo "$*"; exit 1; }
export HOME="$home"
unset USERPROFILE XDG_CONFIG_HOME

"$driver" backup-profile --root "$work/backups" --profile "$home" > "$work/backup.jsonl" || fail "the backup failed"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d)
documents="$set_dir/Profiles/jonas/ProfileFolders/Documents"
[ "$(cat "$documents/Steuer/2025.txt")" = tax ] || fail "~/Dokumente was not backed up as Documents"
[ ! -e "$documents/old.txt" ] || fail "~/Documents was backed up although user-dirs.dirs names ~/Dokumente"
"$driver" verify --set "$set_dir" --profile "$home" > "$work/verify.jsonl" || fail "the set does not verify: $(tail -n 1 "$work/verify.jsonl")"

rm -r "$home/Dokumente/Steuer"
"$driver" restore-profile --set "$set_dir" --profile "$home" > "$work/restore.jsonl" || fail "the restore failed"
[ "$(cat "$home/Dokumente/Steuer/2025.txt")" = tax ] || fail "2025.txt was not restored into ~/Dokumente"
echo "localized folders: ~/Dokumente backed up as Documents and restored there"
