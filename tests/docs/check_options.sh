#!/usr/bin/env bash
# Keeps the manual pages and the programs in step: each program's page (docs/man/PROGRAM.1 or
# .8) lists under OPTIONS every long option the program's --help prints, spelt the same, and no
# long option there that the program no longer has.
#
#   check_options.sh DOCS_MAN_DIR PROGRAM...
set -euo pipefail

pages_dir=$1
shift
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }

# The long options of a text, one a line: --port, --clear-on-exit.
long_options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }

for program in "$@"; do
    name=$(basename "$program")
    pages=("$pages_dir/$name".[18])
    page=${pages[0]}
    [ -f "$page" ] || fail "$name has no manual page in $pages_dir"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --help >"$work/$name.help" ||
        fail "$name --help failed"
    long_options <"$work/$name.help" >"$work/$name.printed"
    [ -s "$work/$name.printed" ] || fail "$name --help prints no long option"
    # The OPTIONS section as it reads: roff's \- is a dash, and font changes are no characters.
    sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g' >"$work/$name.options"
    long_options <"$work/$name.options" >"$work/$name.listed"
    missing=$(comm -23 "$work/$name.printed" "$work/$name.listed" | paste -sd ' ')
    [ -z "$missing" ] || fail "$(basename "$page") does not list $missing (printed by $name --help)"
    stale=$(comm -13 "$work/$name.printed" "$work/$name.listed" | paste -sd ' ')
    [ -z "$stale" ] || fail "$(basename "$page") lists $stale, which $name --help does not print"
    echo "$(basename "$page"): $(paste -sd ' ' "$work/$name.printed")"
done
