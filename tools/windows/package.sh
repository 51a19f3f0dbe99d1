#!/usr/bin/env bash
# Makes the Windows installer (tarvik-setup-VERSION.exe, with NSIS) and the portable zip
# (tarvik-VERSION-windows.zip) of the same files from a Windows build folder.
#
# Usage: package.sh <source folder> <Windows build folder> <version>
#
# Both lay the suite out as a build does: the programs with their DLLs in bin\, the glyph table
# and the web console in share\tvk\ beside it (where every program looks first), the manuals in
# doc\. The installer puts the glyph table and the console in the machine's data folder
# (%ProgramData%\Tarvik) instead, which the programs search too.
set -euo pipefail

ROOT=$1
BUILD=$2
VERSION=$3
stage=$BUILD/package/tarvik-$VERSION
rm -rf "$BUILD/package"
mkdir -p "$stage/bin" "$stage/share/tvk" "$stage/doc"

programs=(tvkclock tvkticker tvkeditor tvktext tvklive tvkfont tvkplay tvkctl tvkd)
window_programs=(tvkclock tvkticker tvkeditor tvktext tvklive)
for program in "${programs[@]}"; do
    cp "$BUILD/bin/$program.exe" "$stage/bin/"
done
# Every DLL and plugin beside them but Qt's test library, which only the tests use.
(cd "$BUILD/bin" && find . -name '*.dll' ! -name 'Qt6Test.dll' -o -name '*.qm') |
    while read -r file; do
        mkdir -p "$stage/bin/$(dirname "$file")"
        cp "$BUILD/bin/$file" "$stage/bin/$file"
    done
cp "$BUILD/share/tvk/chartable.tvk" "$stage/share/tvk/"
cp -r "$BUILD/share/tvk/web" "$stage/share/tvk/"

# The manuals as text, and the documents that are text already.
for page in "$ROOT"/docs/man/*.[1-8]; do
    name=$(basename "$page")
    [ "${name%%.*}" = tvksim ] && continue
    MANWIDTH=80 man -l -Tutf8 "$page" 2>/dev/null | col -b >"$stage/doc/${name%.*}.txt"
done
cp "$ROOT/README.md" "$ROOT/docs/shows.md" "$stage/doc/"
cp "$ROOT/desktop/copyright" "$stage/doc/copyright.txt"
cp -r "$ROOT/docs/examples" "$stage/doc/examples"

# The Start menu's names for the window programs, in English and Russian, from their desktop
# entries.
shortcuts=$BUILD/package/shortcuts.nsh
: >"$shortcuts"
for program in "${window_programs[@]}"; do
    entry=$ROOT/desktop/$program.desktop
    english=$(sed -n 's/^Name=//p' "$entry" | head -1)
    russian=$(sed -n 's/^Name\[ru\]=//p' "$entry" | head -1)
    {
        echo "LangString Name_$program \${LANG_ENGLISH} \"$english\""
        echo "LangString Name_$program \${LANG_RUSSIAN} \"$russian\""
    } >>"$shortcuts"
done

(cd "$BUILD/package" && makensis -V2 -DVERSION="$VERSION" -DSTAGE="$stage" \
    -DSHORTCUTS="$shortcuts" -DOUTFILE="$BUILD/tarvik-setup-$VERSION.exe" \
    "$ROOT/tools/windows/tarvik.nsi")
rm -f "$BUILD/tarvik-$VERSION-windows.zip"
(cd "$BUILD/package" && zip -qr "$BUILD/tarvik-$VERSION-windows.zip" "tarvik-$VERSION")
echo "Made $BUILD/tarvik-setup-$VERSION.exe and $BUILD/tarvik-$VERSION-windows.zip"
