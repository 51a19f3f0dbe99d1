#!/usr/bin/env bash
# Installs a finished build into a scratch prefix with `cmake --install` and runs the installed
# programs from a folder that holds no glyph table: each must find the table wherever it is put
# (the installed data folder, an XDG data folder, beside the program), and say so when none is.
set -euo pipefail

build_dir=$1
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
installed_table=$prefix/share/tvk/chartable.tvk
[ -f "$installed_table" ] || fail "no glyph table in share/tvk"
cp "$installed_table" "$work/table.tvk"

# Nothing of the machine's own: empty XDG folders, a working folder without a table.
mkdir -p "$work/elsewhere" "$work/xdg-home" "$work/xdg-dirs"
export XDG_DATA_HOME=$work/xdg-home XDG_DATA_DIRS=$work/xdg-dirs
cd "$work/elsewhere"

# Converts "A" with the installed tvktext at $1; true when the picture has a lit column.
converts() {
    printf 'A\n' | "$1" - -o "$work/a.tvk" 2>"$work/tvktext.err" || return 1
    [ -n "$(tr -d '\0' <"$work/a.tvk")" ]
}

# where the table is             | how the programs reach it
#   prefix/share/tvk             | <bindir>/../share/tvk
#   $XDG_DATA_HOME/tvk           | the user's data folder
#   one of $XDG_DATA_DIRS + /tvk | the system's data folders
#   beside the program           | the program's own folder
converts "$prefix/bin/tvktext" || fail "the installed table was not found: $(cat "$work/tvktext.err")"
echo "found: <prefix>/share/tvk"

rm "$installed_table"
converts "$prefix/bin/tvktext" && fail "converted without any glyph table"
grep -q chartable.tvk "$work/tvktext.err" || fail "a missing table is not named: $(cat "$work/tvktext.err")"
echo "none found: $(cat "$work/tvktext.err")"

mkdir -p "$XDG_DATA_HOME/tvk"
cp "$work/table.tvk" "$XDG_DATA_HOME/tvk/chartable.tvk"
converts "$prefix/bin/tvktext" || fail "\$XDG_DATA_HOME/tvk was not searched"
echo "found: \$XDG_DATA_HOME/tvk"
rm -r "$XDG_DATA_HOME/tvk"

mkdir -p "$work/xdg-other/tvk"
cp "$work/table.tvk" "$work/xdg-other/tvk/chartable.tvk"
XDG_DATA_DIRS=$work/xdg-dirs:$work/xdg-other converts "$prefix/bin/tvktext" ||
    fail "\$XDG_DATA_DIRS was not searched"
echo "found: \$XDG_DATA_DIRS/tvk"

mkdir -p "$work/portable"
cp "$prefix/bin/tvktext" "$work/table.tvk" "$work/portable/"
mv "$work/portable/table.tvk" "$work/portable/chartable.tvk"
converts "$work/portable/tvktext" || fail "the table beside the program was not found"
echo "found: beside the program"

# The player draws its texts with the same table: a text show on the installed simulator.
cp "$work/table.tvk" "$installed_table"
start_simulator "$prefix/bin/tvksim" "$work/frames.log"
printf '{"items": [{"text": "A", "seconds": 0.5}]}' >"$work/show.json"
"$prefix/bin/tvkplay" "$work/show.json" --port "$sim_port" --once ||
    fail "tvkplay did not play from $PWD"
lit=$(lit_frames "$work/frames.log")
[ "$lit" -gt 0 ] || fail "tvkplay's frames are dark: it did not find the installed glyph table"
echo "found by tvkplay: <prefix>/share/tvk ($lit lit frames)"
