#!/usr/bin/env bash
# The recipes that make and convert pictures, run as written in a folder of their own with the
# build's programs for the installed names: tvktext(1)'s text from standard input, then the
# README's conversions to PNG and back. The picture tvktext makes must be lit, and it must come
# back from PNG as it was.
#
#   text_and_pictures.sh SOURCE_DIR TVKTEXT TVKEDITOR
set -euo pipefail

source_dir=$(readlink -f "$1")
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/man_examples.sh"
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$work/bin" "$work/here" "$HOME"
ln -s "$(readlink -f "$2")" "$work/bin/tvktext"
ln -s "$(readlink -f "$3")" "$work/bin/tvkeditor"
export PATH=$work/bin:$PATH
cd "$work/here"

run() {
    local line
    while IFS= read -r line; do
        echo "\$ $line"
        eval "${line%%   #*}" || fail "the line ended with status $?"
    done <<<"$1"
}

run "$(man_recipe "$source_dir/docs/man/tvktext.1" 'tvktext - -o sale.tvk' | head -1)"
[ -n "$(tr -d '\0' <sale.tvk)" ] || fail "sale.tvk is dark"
cp sale.tvk picture.tvk
conversions=$(sed -n '/^```sh$/,/^```$/p' "$source_dir/README.md" | grep -E '^tvkeditor --convert ')
[ "$(grep -c . <<<"$conversions")" -eq 2 ] || fail "the README's conversions: $conversions"
# tvkeditor(1) gives the same two conversions: they run as the README's do.
strip() { sed 's/  *#.*//'; }
[ "$(man_recipe "$source_dir/docs/man/tvkeditor.1" 'tvkeditor --convert' | grep -E '^tvkeditor --convert ' | strip)" = \
    "$(strip <<<"$conversions")" ] || fail "tvkeditor(1)'s conversions are not the README's"
run "$(head -1 <<<"$conversions")"
mv picture.tvk sale-before.tvk
cp picture.png image.png
run "$(tail -1 <<<"$conversions")"
cmp sale-before.tvk picture.tvk || fail "the picture came back from PNG changed"

# tvktext(1)'s notice set in the packaged glyph table and in a BDF font (the tests' own for
# my-5x8.bdf), /usr/share/tvk/ being the source's fonts/: each must light the board, the two
# pictures told apart by their fonts.
printf 'AAA\n' >notice.txt
cp "$source_dir/tests/data/tiny.bdf" my-5x8.bdf
fonts=$(man_recipe "$source_dir/docs/man/tvktext.1" 'notice.txt' | grep -E '^tvktext --font ')
[ "$(grep -c . <<<"$fonts")" -eq 2 ] || fail "tvktext(1)'s notices: $fonts"
run "${fonts//\/usr\/share\/tvk\//$source_dir/fonts/}"
for picture in notice.tvk notice-5x8.tvk; do
    [ -n "$(tr -d '\0' <"$picture")" ] || fail "$picture is dark"
done
! cmp -s notice.tvk notice-5x8.tvk || fail "the BDF font set the notice as the glyph table does"
echo "tvktext(1)'s lines and the README's conversions run as written; the picture came back as it was"
