#!/bin/sh
# Backs up the Wine user's own profile folder (C:\users\<user>) with vellmorn-run.exe,
# verifies the set, backs up again (the unchanged files linked to the first set's copies),
# deletes the first set, verifies and checks the second, removes the files it holds (verify
# then finds them gone), restores them from the second set and checks every byte and
# modification time; then damages a byte of the set, which Check Backup lists and a restore
# does not put in place.
# Usage: driver_round_trip.sh WINE_RUN VELLMORN_RUN_EXE WORK_DIR
set -eu
. "$(dirname "$0")/driver_script.sh"

wine_user_profile
[ -d "$profile" ] || { echo "profile folder not found: $profile_win"; exit 1; }

rm -rf "$work"
mkdir -p "$work/backups"
cleanup() {
    rm -rf "$profile/Documents/vellmorn-e2e" "$profile/Pictures/vellmorn-e2e" "$profile/vellmorn-e2e loose.txt"
}
trap cleanup EXIT
cleanup

# Test data: nested folders, a non-ASCII name, binary content, an old modification time.
mkdir -p "$profile/Documents/vellmorn-e2e/sub folder/deeper" "$profile/Pictures/vellmorn-e2e"
printf 'report\r\n' > "$profile/Documents/vellmorn-e2e/report.txt"
head -c 300000 /dev/urandom > "$profile/Documents/vellmorn-e2e/sub folder/deeper/data.bin"
printf 'caf\303\251' > "$profile/Pictures/vellmorn-e2e/caf$(printf '\303\251').txt"
printf 'loose' > "$profile/vellmorn-e2e loose.txt"
touch -d '2020-02-29 12:34:56' "$profile/Documents/vellmorn-e2e/report.txt"

snapshot() {
    (cd "$profile" && find "Documents/vellmorn-e2e" "Pictures/vellmorn-e2e" "vellmorn-e2e loose.txt" -type f \
        -exec sha256sum {} \; -exec stat -c '%n %Y' {} \; | sort)
}
before=$(snapshot)

"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" \
    > "$work/backup.jsonl"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*')
[ -f "$set_dir/backup_manifest.json" ] || { echo "no manifest in $set_dir"; exit 1; }

set_win=$(win winepath -w "$set_dir")
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" > "$work/verify.jsonl" ||
    { echo "verify of a fresh set failed"; tail -n 3 "$work/verify.jsonl"; exit 1; }
tail -n 1 "$work/verify.jsonl" | tr -d '\r' |
    grep -q '^{"event":"verify","identical":[1-9][0-9]*,"differ":\[\],"not_in_set":\[\],"not_in_profile":\[\]}$' ||
    { echo "a fresh set does not verify:"; tail -n 1 "$work/verify.jsonl"; exit 1; }

# The second set links what did not change; it stands on its own once the first is gone.
"$run" "$driver" backup-profile --root "$(win winepath -w "$work/backups")" --profile "$profile_win" \
    > "$work/backup2.jsonl"
grep -q '"title":"Backup Finished","text":"Profile backup completed.\\n\\n[0-9,]* files* unchanged since .* (linked), ' \
    "$work/backup2.jsonl" || { echo "the second backup linked nothing:"; grep Finished "$work/backup2.jsonl"; exit 1; }
second=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d -name 'profile_backup_*' ! -path "$set_dir")
data_bin="ProfileFolders/Documents/vellmorn-e2e/sub folder/deeper/data.bin"
first_copy=$(find "$set_dir/Profiles" -path "*/$data_bin")
second_copy=$(find "$second/Profiles" -path "*/$data_bin")
[ -n "$first_copy" ] && [ "$(stat -c %i "$first_copy")" = "$(stat -c %i "$second_copy")" ] ||
    { echo "the unchanged file is not one file in both sets"; exit 1; }
"$run" "$driver" delete --set "$set_win" > "$work/delete.jsonl" || { echo "the first set was not deleted"; exit 1; }
[ ! -e "$set_dir" ] || { echo "the first set is still there"; exit 1; }
set_dir=$second
set_win=$(win winepath -w "$set_dir")
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" > "$work/verify2.jsonl" ||
    { echo "the second set does not verify alone"; tail -n 1 "$work/verify2.jsonl"; exit 1; }
# Check Backup reads the set against its record alone; BCrypt's checksums are sha256sum's.
"$run" "$driver" check --set "$set_win" > "$work/check.jsonl" ||
    { echo "Check Backup of a whole set failed"; tail -n 2 "$work/check.jsonl"; exit 1; }
recorded=$(tr '\0' '\n' < "$set_dir/file_record.vellmorn" | grep -F 'vellmorn-e2e\sub folder\deeper\data.bin' | cut -c1-64)
[ "$recorded" = "$(sha256sum < "$profile/Documents/vellmorn-e2e/sub folder/deeper/data.bin" | cut -c1-64)" ] ||
    { echo "the record's checksum of data.bin is not its SHA-256: $recorded"; exit 1; }

# Files gone from the profile are listed; the set still covers what the profile holds.
cleanup
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" > "$work/verify-gone.jsonl" ||
    { echo "verify of a profile without the files failed"; exit 1; }
tail -n 1 "$work/verify-gone.jsonl" | grep -q '"not_in_profile":\[.*vellmorn-e2e loose.txt' ||
    { echo "verify does not find the loose file gone:"; tail -n 1 "$work/verify-gone.jsonl"; exit 1; }

"$run" "$driver" restore-profile --set "$set_win" --profile "$profile_win" \
    > "$work/restore.jsonl"
after=$(snapshot)

if [ "$before" != "$after" ]; then
    echo "restored files differ:"
    printf '%s\n' "$before" > "$work/before.txt"
    printf '%s\n' "$after" > "$work/after.txt"
    diff "$work/before.txt" "$work/after.txt" || true
    exit 1
fi
grep -q '"title":"Restore Finished"' "$work/restore.jsonl"

# A file new since the backup: the set no longer covers the profile.
printf 'new' > "$profile/Documents/vellmorn-e2e/new.txt"
status=0
"$run" "$driver" verify --set "$set_win" --profile "$profile_win" > "$work/verify-new.jsonl" || status=$?
[ "$status" = 1 ] || { echo "verify of a profile with a new file exited $status"; exit 1; }
tail -n 1 "$work/verify-new.jsonl" | grep -q '"not_in_set":\[".*vellmorn-e2e\\\\new.txt"\]' ||
    { echo "verify does not find the new file:"; tail -n 1 "$work/verify-new.jsonl"; exit 1; }
# A byte of the set changed in place, its size kept: Check Backup lists it, and a restore
# leaves the profile's own file as it is.
second_copy=$(find "$set_dir/Profiles" -path "*/$data_bin")
byte=$(dd if="$second_copy" bs=1 skip=1000 count=1 status=none)
if [ "$byte" = X ]; then other=Y; else other=X; fi
printf '%s' "$other" | dd of="$second_copy" bs=1 seek=1000 conv=notrunc status=none
printf 'mine' > "$profile/Documents/vellmorn-e2e/sub folder/deeper/data.bin"
status=0
"$run" "$driver" check --set "$set_win" > "$work/check-damaged.jsonl" || status=$?
[ "$status" = 1 ] || { echo "Check Backup of a damaged set exited $status"; exit 1; }
tail -n 1 "$work/check-damaged.jsonl" | grep -qF '"damaged":["Profiles\\' ||
    { echo "Check Backup does not list the damaged file:"; tail -n 1 "$work/check-damaged.jsonl"; exit 1; }
status=0
"$run" "$driver" restore-profile --set "$set_win" --profile "$profile_win" > "$work/restore-damaged.jsonl" ||
    status=$?
[ "$status" = 1 ] || { echo "a restore from a damaged set exited $status"; exit 1; }
[ "$(cat "$profile/Documents/vellmorn-e2e/sub folder/deeper/data.bin")" = mine ] ||
    { echo "the damaged copy was restored over the profile's file"; exit 1; }
grep -q 'damaged in the backup (1)' "$work/restore-damaged.jsonl" ||
    { echo "the restore does not list the damaged file"; exit 1; }
printf 'round trip through %s: %s files identical\n' "$profile_win" "$(printf '%s\n' "$before" | grep -c '^[0-9a-f]\{64\} ')"
