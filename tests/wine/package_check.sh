#!/bin/sh
# Builds the Windows zip and checks what a user gets: one GUI program that imports only
# Windows' own DLLs and carries its manifest and version, with a short README in plain
# text (not the developers' README.md) and the licence notices beside it.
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
python3 - "$zip" "$work" "$version" <<'PY'
import re, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = {name for name in archive.namelist() if not name.endswith("/")}
expected = {"vellmorn.exe", "README.txt", "licenses/NOTICES.txt", "licenses/LGPL-3.0.txt", "licenses/GPL-3.0.txt"}
if names != expected:
    sys.exit("FAILED: the zip holds %s, not %s" % (sorted(names), sorted(expected)))
readme = archive.read("README.txt").decode("utf-8")
lines = readme.split("\r\n")
if "\n" in readme.replace("\r\n", ""):
    sys.exit("FAILED: README.txt has line ends other than CR LF")
if lines[0] != "Vellmorn " + sys.argv[3]:
    sys.exit("FAILED: README.txt begins with %r, not the program and its version" % lines[0])
# Plain text for a person: no Markdown headings, emphasis, code, links or images.
markdown = re.compile(r"^#|`|\*\*|\]\(|!\[|<[a-z/]")
marked = [line for line in lines if markdown.search(line)]
if marked:
    sys.exit("FAILED: README.txt has Markdown: %s" % marked)
for topic in ["Backup Profile", "Restore Profile", "Verify Backup", "Backups...", "Backup Chrome Only", "Browse", "OneDrive",
              "licenses"]:
    if topic not in readme:
        sys.exit("FAILED: README.txt does not speak of %s" % topic)
archive.extract("vellmorn.exe", sys.argv[2])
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
echo "Vellmorn-$version-win64.zip: vellmorn.exe ($(wc -c < "$exe") bytes, Windows system DLLs only), README.txt, licences"
