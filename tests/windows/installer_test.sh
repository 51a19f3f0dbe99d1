#!/usr/bin/env bash
# The installer in a fresh Wine prefix: a silent install puts the programs, the data, the Start
# menu entries and the .tvk type in place; an installed program finds its glyph table from any
# working folder; the silent uninstaller leaves nothing of it behind.
#
# Usage: installer_test.sh INSTALLER FONTS_DIR
# Ends with 77 (skipped) when the installer has not been made (./run windows makes it).
set -euo pipefail

installer=$1
fonts=$2
here=$(dirname "$0")
source "$here/../support/scratch.sh"

fail() {
    echo "FAIL: $*"
    exit 1
}
[ -f "$installer" ] || { echo "SKIP: no $installer: ./run windows makes it"; exit 77; }

export WINEDEBUG=-all WINEPREFIX=$work/prefix
wineboot --init >/dev/null 2>&1 || true
wineserver -w
drive=$WINEPREFIX/drive_c
programs="$drive/Program Files/Tarvik"
data=$drive/ProgramData/Tarvik
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvik"

# What Wine itself changes as programs come and go, which is no trace of the suite.
snapshot() {
    (cd "$drive" && find . | grep -v -e '^./windows' -e '/Temp' -e '/AppData/' | sort)
    wine reg query 'HKCR\.tvk' >/dev/null 2>&1 && echo "HKCR\\.tvk"
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik' \
        >/dev/null 2>&1 && echo "the uninstall entry"
    true
}
snapshot >"$work/before"

wine "$installer" /S
wineserver -w
for program in tvkclock tvkticker tvkeditor tvktext tvklive tvkfont tvkplay tvkctl tvkd; do
    [ -f "$programs/bin/$program.exe" ] || fail "$program.exe was not installed"
done
[ -f "$programs/bin/platforms/qwindows.dll" ] || fail "Qt's Windows platform was not installed"
[ -f "$data/chartable.tvk" ] || fail "the glyph table is not in the data folder"
[ -f "$data/web/index.html" ] || fail "the web console is not in the data folder"
[ "$(ls "$menu"/*.lnk 2>/dev/null | wc -l)" -eq 5 ] ||
    fail "want 5 Start menu entries, have: $(ls "$menu" 2>&1)"
wine reg query 'HKCR\Tarvik.Picture\shell\open\command' /ve 2>/dev/null | grep -q 'tvkeditor.exe' ||
    fail ".tvk files do not open in the editor"

# From a folder without a glyph table, the installed tvktext finds the one in the data folder and
# draws as the project's own table does.
mkdir -p "$work/texts"
cd "$work/texts"
printf 'Табло\n' >text.txt
wine 'C:\Program Files\Tarvik\bin\tvktext.exe' text.txt -o installed.tvk ||
    fail "the installed tvktext.exe failed"
wine 'C:\Program Files\Tarvik\bin\tvktext.exe' text.txt -o own.tvk --font "Z:$fonts/chartable.tvk"
cmp installed.tvk own.tvk || fail "the installed tvktext.exe did not draw with the installed table"
cd "$work"

wine 'C:\Program Files\Tarvik\uninstall.exe' /S
wineserver -w
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/left" || fail "the uninstaller left: $(cat "$work/left")"
echo "installer: silent install of 9 programs, data, 5 Start menu entries and the .tvk type;" \
    "the installed tvktext found its glyph table; the uninstaller left nothing"
