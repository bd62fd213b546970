# Read by the scripts that move the Wine user's folders as Windows records it, with
# `reg add` under User Shell Folders (the folder's Location tab writes the same), and map
# drive letters to folders of the test. Needs win() and $run of driver_script.sh.
shell_folders_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
# winepath names C: as the prefix's dosdevices/c: link.
dosdevices="$(dirname "$(win winepath -u 'C:\')")"

# reg_add ARGS...: Wine's "reg add ARGS", quiet unless it fails. On a busy machine Wine's
# reg now and then ends with status 1 and no word (about once in fifteen runs of a script
# that calls it a dozen times); the value is written again then, each failure said on
# stderr, and a third failure fails the script.
reg_add() {
    for attempt in 1 2 3; do
        reg_out=$("$run" reg add "$@" 2>&1) && return 0
        echo "reg add $* failed (attempt $attempt): $reg_out" | tr -d '\r' >&2
        sleep 1
    done
    return 1
}

# move_folder VALUE PLACE: the folder of that value is now at PLACE.
move_folder() { reg_add "$shell_folders_key" /v "$1" /t REG_EXPAND_SZ /d "$2" /f; }

# onedrive_account PLACE: OneDrive syncs the folder PLACE, as its client records it.
onedrive_account() { reg_add 'HKCU\Software\Microsoft\OneDrive\Accounts\Personal' /v UserFolder /t REG_SZ /d "$1" /f; }

# map_drive LETTER DIR: LETTER: is DIR.
map_drive() { ln -sfn "$2" "$dosdevices/$1:"; }

# The folders back where Wine puts them, and no drive of ours; also run first, in case an
# earlier run was killed before it could clean up.
reset_shell_folders() {
    move_folder Desktop '%USERPROFILE%\Desktop'
    move_folder Personal '%USERPROFILE%\Documents'
    move_folder 'My Pictures' '%USERPROFILE%\Pictures'
    move_folder 'My Music' '%USERPROFILE%\Music'
    move_folder 'My Videos' '%USERPROFILE%\Videos'
    move_folder '{374DE290-123F-4565-9164-39C4925E467B}' '%USERPROFILE%\Downloads'
    "$run" reg delete 'HKCU\Software\Microsoft\OneDrive' /f >/dev/null 2>&1 || true
    rm -f "$dosdevices/d:"
}
