#!/bin/sh
# Every Profile from a users root given with --users-root, under Wine (which counts as an
# administrator): its folders but the system's (Public, Default User) are backed up, each
# recorded as listed, and restored there from the users root. (Wine shows no link as one: a
# profile folder that is a link cannot be tried here.)
# Usage: users_root.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

rm -rf "$work"
users="$work/Users"
mkdir -p "$users/alice/Documents" "$users/Bob" "$users/Public/Music" "$users/Default User/Documents" "$work/backups"
printf 'alice' > "$users/alice/Documents/a.txt"
printf 'bob' > "$users/Bob/notes.txt"
printf 'shared' > "$users/Public/Music/shared.mp3"
printf 'default' > "$users/Default User/Documents/d.txt"
users_win=$(win winepath -w "$users")
users_win=${users_win%\\}

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$users_win\\alice" \
    --scope all --users-root "$users_win" | tr -d '\r' > "$work/backup.jsonl" || fail "the backup failed"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'all_profiles_backup_*')
copied=$(cd "$set_dir/Profiles" && find . -type f | sort | tr '\n' ' ')
[ "$copied" = "./Bob/LooseProfileFiles/notes.txt ./alice/ProfileFolders/Documents/a.txt " ] ||
    fail "the set holds: $copied"
recorded=$(python3 -c 'import json,sys; print("|".join(r["profile_path"] for r in json.load(open(sys.argv[1]))["source_profiles"]))' \
    "$set_dir/backup_manifest.json")
[ "$recorded" = "$users_win\\alice|$users_win\\Bob" ] || fail "the set records $recorded"

rm -rf "$users/alice/Documents" "$users/Bob/notes.txt"
"$run" "$driver" restore-profile --set "$(win winepath -w "$set_dir")" --profile "$users_win\\alice" \
    --users-root "$users_win" | tr -d '\r' > "$work/restore.jsonl" || fail "the restore failed"
grep -q '"title":"Restore Finished","text":"Profile restore completed.' "$work/restore.jsonl" ||
    fail "the restore had problems: $(grep -E '"(warning|error)"' "$work/restore.jsonl")"
[ "$(cat "$users/alice/Documents/a.txt")" = alice ] && [ "$(cat "$users/Bob/notes.txt")" = bob ] ||
    fail "the profiles were not restored"
echo "every profile of $users_win backed up and restored"
