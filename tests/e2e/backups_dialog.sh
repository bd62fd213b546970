#!/bin/sh
# End to end, with the keyboard as a person would: the program beside two backups opens
# "Backups..." (Alt+K), which starts on the newest; Down selects the older one, Delete...
# (Alt+D) asks, and Yes (Alt+Y) deletes it: "Delete Finished" shows, that set's folder is
# gone and the newer one is whole.
#
# Usage: backups_dialog.sh linux PROGRAM WORK_DIR
#        backups_dialog.sh wine  PROGRAM.exe WORK_DIR WINE_RUN
set -eu
. "$(dirname "$0")/usb_stick.sh"
if [ "$kind" = wine ]; then
    win() { "$wine_run" "$@" | tr -d '\r'; }
else
    mkdir -p "$work/profile"
    export USERPROFILE="$work/profile"
fi
cleanup() { :; }

# Two backups beside the program, older and newer.
for day in 07 08; do
    set_dir="$location/profile_backup_2025-03-${day}_14-05-09"
    mkdir -p "$set_dir/Profiles/john/ProfileFolders/Documents" "$set_dir/Profiles/john/LooseProfileFiles"
    printf 'report of the %s' "$day" > "$set_dir/Profiles/john/ProfileFolders/Documents/report.txt"
    cat > "$set_dir/backup_manifest.json" <<JSON
{
  "app_name": "Vellmorn",
  "version": "6.1",
  "backup_type": "profile",
  "profile_scope": "current",
  "created": "2025-03-${day}T14:05:09",
  "source_profiles": [
    {
      "profile_name": "john",
      "profile_path": "C:\\\\users\\\\john",
      "included_profile_folders": ["Documents"],
      "included_loose_files": []
    }
  ],
  "chrome_included": false,
  "locked_files": []
}
JSON
done
older="$location/profile_backup_2025-03-07_14-05-09"
newer="$location/profile_backup_2025-03-08_14-05-09"

. "$(dirname "$0")/x_session.sh"

start_program
main=$(wait_window Vellmorn 120)
sleep 1
dialog=$(press_until "$main" alt+k Backups)
keys_to "$dialog" Down
question=$(press_until "$dialog" alt+d "Delete Backup")
keys_to "$question" alt+y
window_gone "Delete Backup" || fail "Alt+Y did not answer the question"
final=$(wait_window "Delete Finished" 120)
[ ! -e "$older" ] || fail "the older set is still there: $(ls -R "$older")"
[ "$(cat "$newer/Profiles/john/ProfileFolders/Documents/report.txt")" = "report of the 08" ] ||
    fail "the newer set is not whole"
[ -f "$newer/backup_manifest.json" ] || fail "the newer set lost its manifest"
keys_to "$final" Return
window_gone "Delete Finished" || fail "\"Delete Finished\" did not close"
echo "Backups... ($kind): Delete... and Yes deleted $(basename "$older") and left $(basename "$newer") whole"
