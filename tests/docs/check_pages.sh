#!/usr/bin/env bash
# Every manual page in docs/man, as man and its index read it: named and sectioned as its file is,
# rendered by `man --warnings` without a single warning, its NAME found by lexgrog (which builds
# the index apropos and whatis search), every page of the suite it refers to there too, and each
# program's page (sections 1 and 8) with the sections a reader looks for.
#
#   check_pages.sh DOCS_MAN_DIR
set -euo pipefail

pages_dir=$1
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
for tool in man lexgrog; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool here (Debian's man-db has it)"; exit 77; }
done
# The pages hold Russian names and examples: a UTF-8 locale renders them, as on any desktop.
export LC_ALL=C.UTF-8 MANWIDTH=80

program_sections=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "EXIT STATUS" "FILES" "EXAMPLES" "SEE ALSO")
count=0
for page in "$pages_dir"/*.[1-9]; do
    file=$(basename "$page")
    name=${file%.*}
    section=${file##*.}
    upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
    head -1 "$page" | grep -q "^\.TH $upper $section " || fail "$file does not begin .TH $upper $section"

    man --warnings -l "$page" >"$work/$file.txt" 2>"$work/$file.warnings" || fail "man cannot render $file"
    [ ! -s "$work/$file.warnings" ] || { cat "$work/$file.warnings"; fail "$file renders with warnings"; }
    grep -q "^NAME" "$work/$file.txt" || fail "$file renders without its NAME"

    lexgrog "$page" >"$work/$file.whatis" || fail "lexgrog finds no NAME in $file"
    grep -qF ": \"$name - " "$work/$file.whatis" ||
        fail "lexgrog reads $file as $(cat "$work/$file.whatis")"

    # A page of the suite named in SEE ALSO or anywhere else (.BR tvkplay (1)) must be one of these.
    for reference in $(sed -n 's/^\.BR \(tvk[a-z\\-]*\|tarvik\) (\([1-9]\)).*/\1.\2/p' "$page" | sed 's/\\-/-/g'); do
        [ -f "$pages_dir/$reference" ] || fail "$file refers to $reference, which is no page here"
    done

    if [ "$section" = 1 ] || [ "$section" = 8 ]; then
        for heading in "${program_sections[@]}"; do
            grep -qx "\.SH \(\"$heading\"\|$heading\)" "$page" || fail "$file has no $heading section"
        done
    fi
    echo "$file: $(cut -d'"' -f2 "$work/$file.whatis")"
    count=$((count + 1))
done
[ "$count" -ge 11 ] || fail "only $count manual pages in $pages_dir"

# tarvik(7) is the suite's overview: it names every program that has a page.
sed -n '/^\.SH PROGRAMS/,/^\.SH /p' "$pages_dir/tarvik.7" >"$work/programs"
for page in "$pages_dir"/*.[18]; do
    file=$(basename "$page")
    grep -qx "\.BR ${file%.*} (${file##*.})" "$work/programs" ||
        fail "tarvik.7 does not name ${file%.*}(${file##*.}) among its programs"
done
echo "tarvik.7 names every program"
