#!/bin/sh
# vellmorn-run on real folders: verify after files changed on both sides, a restore onto a
# differently named profile with --target current, and an option no command knows.
# Usage: verify_and_target.sh VELLMORN_RUN WORK_DIR
set -eu
driver="$1"
work="$2"
rm -rf "$work"
profile="$work/Users/john"
mkdir -p "$profile/Documents/sub" "$profile/Pictures" "$work/backups"
printf 'first' > "$profile/Documents/a.txt"
printf 'second' > "$profile/Documents/sub/b.txt"
printf 'third' > "$profile/Pictures/c.jpg"
printf 'loose' > "$profile/loose.txt"

fail() { echo "$*"; exit 1; }
last() { tail -n 1 "$1"; }

"$driver" backup-profile --root "$work/backups" --profile "$profile" > "$work/backup.jsonl"
set_dir=$(find "$work/backups" -mindepth 1 -maxdepth 1 -type d)
"$driver" verify --set "$set_dir" --profile "$profile" > "$work/verify1.jsonl" || fail "a fresh set does not verify"
[ "$(last "$work/verify1.jsonl")" = '{"event":"verify","identical":4,"differ":[],"not_in_set":[],"not_in_profile":[]}' ] ||
    fail "fresh set: $(last "$work/verify1.jsonl")"

printf 'FIRST' > "$profile/Documents/a.txt"
printf 'new' > "$profile/Documents/new.txt"
rm "$profile/Pictures/c.jpg"
printf 'secXnd' > "$set_dir/Profiles/john/ProfileFolders/Documents/sub/b.txt"
status=0
"$driver" verify --set "$set_dir" --profile "$profile" > "$work/verify2.jsonl" || status=$?
[ "$status" = 1 ] || fail "verify of a changed profile exited $status"
line=$(last "$work/verify2.jsonl")
for part in '"identical":1,' "\"not_in_set\":[\"$profile/Documents/new.txt\"]" \
    "\"not_in_profile\":[\"$profile/Pictures/c.jpg\"]" "\"$profile/Documents/a.txt\"" \
    "\"$profile/Documents/sub/b.txt\""; do
    case "$line" in *"$part"*) ;; *) fail "changed profile: $part not in $line" ;; esac
done

logged_in="$work/Users/John.Smith"
# The set's sub/b.txt was damaged above: it is not restored, and the restore ends with problems.
status=0
"$driver" restore-profile --set "$set_dir" --profile "$logged_in" --target current > "$work/restore.jsonl" ||
    status=$?
[ "$status" = 1 ] || fail "a restore from a damaged set exited $status"
[ "$(cat "$logged_in/Documents/a.txt")" = first ] || fail "not restored onto the logged-in profile"
[ ! -e "$logged_in/Documents/sub/b.txt" ] || fail "the damaged file was restored"
grep -qF "damaged in the backup (1):\\n$logged_in/Documents/sub/b.txt" "$work/restore.jsonl" ||
    fail "the final dialog does not list the damaged file"
grep -q "Restored to:\\\\n$logged_in\\\\n" "$work/restore.jsonl" || fail "the final dialog does not name $logged_in"

for args in "restore-profile --set $set_dir --profile $profile --bogus x" \
    "verify --set $set_dir --profile $profile --target current" \
    "restore-profile --set $set_dir --profile $profile --target elsewhere"; do
    status=0
    # shellcheck disable=SC2086
    "$driver" $args > "$work/usage.out" 2> "$work/usage.err" || status=$?
    [ "$status" = 2 ] && [ ! -s "$work/usage.out" ] && grep -q '^usage:' "$work/usage.err" ||
        fail "'$args' exited $status"
done
echo "verify and --target current: as expected"
