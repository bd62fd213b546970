# Read by the scripts that run vellmorn-run.exe under Wine (NAME.sh WINE_RUN
# VELLMORN_RUN_EXE WORK_DIR): their arguments, and the helpers they share.
run="$1"
driver="$2"
work="$3"

fail() { echo "FAILED: $*"; exit 1; }
# Runs a program under Wine; its output loses the carriage returns of Windows line ends.
win() { "$run" "$@" | tr -d '\r'; }
# Sets profile_win and profile: the Wine user's own profile folder as Windows names it and
# as Linux does.
wine_user_profile() {
    profile_win=$(win cmd /c echo %USERPROFILE%)
    profile=$(win winepath -u "$profile_win")
    profile=${profile%/}
}
