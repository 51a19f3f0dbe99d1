#!/usr/bin/env bash
# The default glyph table made again from the X font as tvkfont(1) and the README say, run as
# written in a folder of its own (/tmp/ the test's folder; the README's "build/" the build folder,
# its fonts/ a folder of the test's): each must give the table the tree ships, byte for byte, and
# its preview must end well.
#
#   font_recipe.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "$1") build_dir=$(readlink -f "$2")
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/man_examples.sh"
[ -f /usr/share/fonts/X11/misc/5x8.pcf.gz ] || { echo "SKIP: no 5x8 font here (Debian's xfonts-base)"; exit 77; }
command -v pcf2bdf >/dev/null || { echo "SKIP: no pcf2bdf here (Debian's pcf2bdf)"; exit 77; }
mkdir -p "$work/bin" "$work/man" "$work/readme/fonts"
ln -s "$build_dir/tools/tvkfont" "$work/bin/"
ln -s "$build_dir" "$work/readme/build"
export PATH=$work/bin:$PATH

run() {
    local line
    while IFS= read -r line; do
        echo "\$ $line"
        line=${line%%  #*}
        eval "${line//\/tmp\//$work/}" >"$work/out" || { cat "$work/out"; fail "the line ended with status $?"; }
    done <<<"$1"
}

cd "$work/man"
run "$(man_recipe "$source_dir/docs/man/tvkfont.1" 'tvkfont --preview')"
cmp "$source_dir/fonts/chartable.tvk" chartable.tvk || fail "tvkfont(1)'s table is not the one the tree ships"
cd "$work/readme"
run "$(sed -n '/^```sh$/,/^```$/p' "$source_dir/README.md" | grep -A3 '^zcat /usr/share/fonts/X11/misc/5x8')"
cmp "$source_dir/fonts/chartable.tvk" fonts/chartable.tvk || fail "the README's table is not the one the tree ships"
echo "tvkfont(1)'s and the README's recipes make the shipped table again"
