#!/bin/sh
# vellmorn-run list and delete on a location holding two sets whose unchanged file is one
# file with a name in each (the second backup linked it), a set a killed backup left, a
# damaged manifest and a folder that is no set: each set's line and what only it uses; the
# older linked set deleted and the newer one whole; a folder that is no set refused; a
# backup with --full links nothing; a set's link to a folder outside deleted without what it
# leads to, and a folder mounted in a set left whole.
# Usage: list_and_delete.sh VELLMORN_RUN WORK_DIR
set -eu
driver="$1"
work="$2"
rm -rf "$work"
profile="$work/Users/john"
backups="$work/backups"
mkdir -p "$profile/Documents" "$backups"
printf 'unchanged' > "$profile/Documents/unchanged.txt"
printf 'draft 1' > "$profile/Documents/draft.txt"

fail() { echo "FAILED: $*"; exit 1; }
size() { stat -c %s "$1"; }

"$driver" backup-profile --root "$backups" --profile "$profile" > "$work/backup1.jsonl"
printf 'draft 2!' > "$profile/Documents/draft.txt"
"$driver" backup-profile --root "$backups" --profile "$profile" > "$work/backup2.jsonl"
# Named by the second they began, the second one with "_2" when it began in the same one.
older=$(find "$backups" -mindepth 1 -maxdepth 1 -type d | sort | head -n 1)
newer=$(find "$backups" -mindepth 1 -maxdepth 1 -type d | sort | tail -n 1)
documents=Profiles/john/ProfileFolders/Documents
[ "$(stat -c %i "$older/$documents/unchanged.txt")" = "$(stat -c %i "$newer/$documents/unchanged.txt")" ] ||
    fail "the second backup did not link the unchanged file"
grep -q '"event":"info","title":"Backup Finished","text":"Profile backup completed.\\n\\n1 file unchanged since [0-9: -]* (linked), 1 copied (1 changed), 8 bytes written in ' \
    "$work/backup2.jsonl" || fail "the second backup's final dialog: $(grep Finished "$work/backup2.jsonl")"
mkdir -p "$backups/profile_backup_2020-01-01_00-00-00/Profiles" "$backups/chrome_backup_2020-01-02_00-00-00" \
    "$backups/photos"
printf 'x' > "$backups/profile_backup_2020-01-01_00-00-00/Profiles/partial.txt"
printf '{"backup_type": ' > "$backups/chrome_backup_2020-01-02_00-00-00/backup_manifest.json"
printf 'beach' > "$backups/photos/beach.jpg"

"$driver" list --root "$backups" > "$work/list.jsonl" || fail "list: $(cat "$work/list.jsonl")"
[ "$(wc -l < "$work/list.jsonl")" -eq 4 ] || fail "not four sets: $(cat "$work/list.jsonl")"
line_of() { grep -F "{\"name\":\"$(basename "$1")\"," "$work/list.jsonl" || fail "no line for $1"; }
expect_end() {
    case "$(line_of "$1")" in
        *"$2") ;;
        *) fail "$(basename "$1"): $(line_of "$1"), not ending in $2" ;;
    esac
}
# Each set's own: its manifest and the record of its files.
new_own=$(($(size "$newer/backup_manifest.json") + $(size "$newer/file_record.vellmorn")))
old_own=$(($(size "$older/backup_manifest.json") + $(size "$older/file_record.vellmorn")))
# Its files are the user's two: the manifest and the record take space but are not counted.
expect_end "$newer" "\"profiles\":[\"john\"],\"files\":2,\"bytes\":$((new_own + 9 + 8)),\"bytes_only_here\":$((new_own + 8)),\"state\":\"complete\",\"not_copied\":0}"
expect_end "$older" "\"profiles\":[\"john\"],\"files\":2,\"bytes\":$((old_own + 9 + 7)),\"bytes_only_here\":$((old_own + 7)),\"state\":\"complete\",\"not_copied\":0}"
[ "$(sed -n 3p "$work/list.jsonl")" = '{"name":"chrome_backup_2020-01-02_00-00-00","kind":"chrome","time":"2020-01-02 00:00:00","profiles":[],"files":0,"bytes":16,"bytes_only_here":16,"state":"unreadable","reason":"Invalid JSON: unexpected end of text at byte 16"}' ] ||
    fail "damaged manifest: $(sed -n 3p "$work/list.jsonl")"
[ "$(sed -n 4p "$work/list.jsonl")" = '{"name":"profile_backup_2020-01-01_00-00-00","kind":"profile","time":"2020-01-01 00:00:00","profiles":[],"files":1,"bytes":1,"bytes_only_here":1,"state":"incomplete"}' ] ||
    fail "killed backup: $(sed -n 4p "$work/list.jsonl")"
echo "list: each set with what only it uses"

"$driver" delete --set "$older" > "$work/delete.jsonl" || fail "delete: $(cat "$work/delete.jsonl")"
[ ! -e "$older" ] || fail "the older set is still there"
grep -q '"event":"info","title":"Delete Finished"' "$work/delete.jsonl" || fail "no final dialog: $(cat "$work/delete.jsonl")"
"$driver" verify --set "$newer" --profile "$profile" > "$work/verify.jsonl" || fail "the newer set no longer verifies"
"$driver" list --root "$backups" > "$work/list2.jsonl"
expect_end_after() {
    case "$(grep -F "$(basename "$newer")" "$work/list2.jsonl")" in
        *"$1") ;;
        *) fail "after the deletion: $(cat "$work/list2.jsonl")" ;;
    esac
}
expect_end_after "\"files\":2,\"bytes\":$((new_own + 17)),\"bytes_only_here\":$((new_own + 17)),\"state\":\"complete\",\"not_copied\":0}"
echo "delete: the older linked set went, the newer one verifies and now alone holds the unchanged file"

status=0
"$driver" delete --set "$backups/photos" > "$work/refused.jsonl" || status=$?
[ "$status" -eq 1 ] || fail "deleting a folder that is no set exited $status"
[ "$(cat "$backups/photos/beach.jpg")" = beach ] || fail "the folder that is no set was touched"
grep -q '"event":"error","title":"Delete Failed"' "$work/refused.jsonl" || fail "no error: $(cat "$work/refused.jsonl")"
echo "delete: a folder that is no set is refused"

"$driver" backup-profile --root "$work/full" --profile "$profile" > /dev/null
"$driver" backup-profile --root "$work/full" --profile "$profile" --full > "$work/full.jsonl"
grep -q '"text":"Profile backup completed.\\n\\nCopied 2 files (17 bytes) in ' "$work/full.jsonl" ||
    fail "--full: $(grep Finished "$work/full.jsonl")"
[ -z "$(find "$work/full" -type f -links +1)" ] || fail "--full linked $(find "$work/full" -type f -links +1)"
echo "backup-profile --full: every file copied"

# A link in a set to a folder outside goes, not what it leads to. As root, where mounting
# works, a folder from outside bound in the set stays whole and is named, and the rest goes.
"$driver" backup-profile --root "$work/linked" --profile "$profile" > /dev/null
linked=$(find "$work/linked" -mindepth 1 -maxdepth 1 -type d)
mkdir -p "$work/outside"
printf 'precious' > "$work/outside/precious.txt"
ln -s "$work/outside" "$linked/$documents/planted"
mounted=""
mkdir "$linked/$documents/mounted"
if [ "$(id -u)" -eq 0 ] && mount --bind "$work/outside" "$linked/$documents/mounted" 2>/dev/null; then
    mounted="$linked/$documents/mounted"
    trap 'umount "$mounted"' EXIT
fi
status=0
"$driver" delete --set "$linked" > "$work/linked.jsonl" || status=$?
if [ -n "$mounted" ]; then
    [ "$status" -eq 1 ] || fail "deleting a set with a mount in it exited $status"
    grep -qF "\"details\":\"Could not be deleted: another drive is mounted here; not removed (1):\\n$mounted\"" \
        "$work/linked.jsonl" || fail "the mount is not named: $(grep Finished "$work/linked.jsonl")"
    [ "$(find "$linked" -type f)" = "$mounted/precious.txt" ] ||
        fail "not only the mount stayed: $(find "$linked")"
    umount "$mounted"
    trap - EXIT
    echo "delete: a folder mounted in the set stays whole and is named, the rest goes"
else
    [ "$status" -eq 0 ] || fail "deleting a set with a link in it exited $status: $(cat "$work/linked.jsonl")"
    [ ! -e "$linked" ] || fail "the set with a link in it is still there"
fi
[ "$(cat "$work/outside/precious.txt")" = precious ] || fail "what the link leads to was touched"
echo "delete: a link in the set went, what it leads to stays"
