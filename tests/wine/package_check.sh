#!/bin/sh
# Builds the Windows zip and checks what a user gets: one GUI program that imports only
# Windows' own DLLs and carries its manifest and version, with the README and the
# licence notices beside it.
# Usage: package_check.sh BUILD_DIR VERSION
set -eu
build="$1"
version="$2"
zip="$build/Vellmorn-$version-win64.zip"
work="$build/tests/package_check"

fail() { echo "FAILED: $*"; exit 1; }

rm -f "$zip"
cmake --build "$build" --target package >/dev/null
[ -f "$zip" ] || fail "no $zip"
rm -rf "$work" && mkdir -p "$work"
python3 - "$zip" "$work" <<'PY'
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
for needed in ["vellmorn.exe", "README.md", "licenses/NOTICES.txt", "licenses/LGPL-3.0.txt", "licenses/GPL-3.0.txt"]:
    if needed not in names:
        sys.exit("FAILED: %s is not in the zip (it holds %s)" % (needed, sorted(names)))
zipfile.ZipFile(sys.argv[1]).extract("vellmorn.exe", sys.argv[2])
PY
exe="$work/vellmorn.exe"
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
printf '%s\n' "$headers" | grep -q "^Subsystem.*(Windows GUI)" || fail "vellmorn.exe is not a GUI program"
# A DLL that Windows does not ship would have to sit beside the program.
foreign=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    grep -iE '^(lib.*|qt6.*|.*gcc.*|.*stdc\+\+.*|.*pthread.*|zlib.*)\.dll$' || true)
[ -z "$foreign" ] || fail "vellmorn.exe needs DLLs Windows does not have: $foreign"
x86_64-w64-mingw32-objdump -h "$exe" | grep -q "\.rsrc" || fail "vellmorn.exe has no resources"
strings "$exe" | grep -q 'requestedExecutionLevel level="asInvoker"' || fail "no asInvoker manifest"
strings "$exe" | grep -q '>true</longPathAware>' || fail "the manifest does not declare long paths"
strings "$exe" | grep -q '>PerMonitorV2</dpiAwareness>' || fail "the manifest does not declare per-monitor DPI"
strings "$exe" | grep -q 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' || fail "no Common Controls 6"
strings -el "$exe" | grep -qx "Vellmorn" || fail "no version information"
strings -el -n 3 "$exe" | grep -A1 -x "ProductVersion" | grep -qx "$version" || fail "the version is not $version"
echo "Vellmorn-$version-win64.zip: vellmorn.exe ($(wc -c < "$exe") bytes, Windows system DLLs only), README, licences"
