# Read by the end-to-end scripts run as NAME.sh KIND PROGRAM WORK_DIR [WINE_RUN] (KIND is
# linux or wine): sets kind, program, work and wine_run, empties work, and copies the
# program into a folder of its own there, as onto a USB stick: location, and app, the copy.
kind="$1"
program="$2"
work="$3"
wine_run="${4:-}"
rm -rf "$work"
location="$work/usb-stick"
mkdir -p "$location"
cp "$program" "$location/"
app="$location/$(basename "$program")"
