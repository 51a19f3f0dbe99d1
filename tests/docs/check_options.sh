#!/usr/bin/env bash
# Keeps the manual pages, the README and the programs in step: each program's page
# (docs/man/PROGRAM.1 or .8) lists under OPTIONS (or, for a program of commands, COMMANDS) every
# long option the program's --help prints, spelt the same, and no long option under OPTIONS that
# the program no longer has. Where the README gives a program's command line (tvkd, tvkctl and
# the windows that start from one), its command lines there name every such option too.
#
#   check_options.sh DOCS_MAN_DIR README PROGRAM...
set -euo pipefail

pages_dir=$1
readme=$2
shift 2
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }

# The programs the README gives a command line for, in its sections on them.
readme_programs=" tvkd tvkctl tvkclock tvkticker tvklive "

# The long options of a text, one a line: --port, --clear-on-exit. --help and --version are
# every program's, said once at the README's top.
long_options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }
own_options() { long_options | grep -vx -- '--help\|--version' || true; }

# The README's command lines of `name`: every line of its sh blocks that starts with the program
# (as installed or as built, build/ticker/tvkticker), with the indented lines that carry it on.
readme_lines() {
    awk -v name="$1" '
        /^```sh$/ { inblock = 1; next }
        /^```/ { inblock = 0; carried = 0; next }
        !inblock { next }
        carried && /^[ \t]/ { print; next }
        { carried = 0; word = $1; sub(/.*\//, "", word) }
        word == name { print; carried = 1 }
    ' "$readme"
}

for program in "$@"; do
    name=$(basename "$program")
    pages=("$pages_dir/$name".[18])
    page=${pages[0]}
    [ -f "$page" ] || fail "$name has no manual page in $pages_dir"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --help >"$work/$name.help" ||
        fail "$name --help failed"
    long_options <"$work/$name.help" >"$work/$name.printed"
    [ -s "$work/$name.printed" ] || fail "$name --help prints no long option"
    # A section as it reads: roff's \- is a dash, and font changes are no characters.
    section() { sed -n "/^\.SH $1/,/^\.SH /p" "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g'; }
    section OPTIONS | long_options >"$work/$name.listed"
    { section OPTIONS; section COMMANDS; } | long_options >"$work/$name.described"
    missing=$(comm -23 "$work/$name.printed" "$work/$name.described" | paste -sd ' ')
    [ -z "$missing" ] || fail "$(basename "$page") does not list $missing (printed by $name --help)"
    stale=$(comm -13 "$work/$name.printed" "$work/$name.listed" | paste -sd ' ')
    [ -z "$stale" ] || fail "$(basename "$page") lists $stale, which $name --help does not print"
    echo "$(basename "$page"): $(paste -sd ' ' "$work/$name.printed")"

    case $readme_programs in *" $name "*) ;; *) continue ;; esac
    readme_lines "$name" >"$work/$name.readme"
    [ -s "$work/$name.readme" ] || fail "the README gives no command line of $name"
    own_options <"$work/$name.printed" >"$work/$name.own"
    long_options <"$work/$name.readme" >"$work/$name.given"
    missing=$(comm -23 "$work/$name.own" "$work/$name.given" | paste -sd ' ')
    [ -z "$missing" ] || fail "the README's command lines of $name lack $missing (printed by $name --help)"
    echo "README: $name $(paste -sd ' ' "$work/$name.own")"
done
