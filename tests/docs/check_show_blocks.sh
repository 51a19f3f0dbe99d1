#!/usr/bin/env bash
# Every show the documents give, read by tvkplay as written: each ```json block of docs/shows.md
# and each JSON example of tvk-show(5). A block that is one item (an alert's, "one item as above")
# is wrapped in a show of that one item, as the text around it says. tvkplay reads and checks a
# show whole before it opens the port, so a port that does not exist tells the two apart: exit 2
# is a show refused, exit 1 a show taken that then found no board.
#
#   check_show_blocks.sh SOURCE_DIR TVKPLAY
set -euo pipefail

source_dir=$1
tvkplay=$(readlink -f "$2")
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }

# The blocks, one file each: blocks/NAME-N.json.
mkdir "$work/blocks"
awk -v out="$work/blocks/shows.md" '
    /^```json$/ { n++; file = out "-" n ".json"; inside = 1; next }
    /^```$/ && inside { inside = 0; close(file); next }
    inside { print > file }' "$source_dir/docs/shows.md"
sed -n '/^\.SH EXAMPLE/,/^\.SH /p' "$source_dir/docs/man/tvk-show.5" | sed 's/\\-/-/g' |
    awk -v out="$work/blocks/tvk-show.5" '
        /^\.EX$/ { n++; file = out "-" n ".json"; inside = 1; first = 1; next }
        /^\.EE$/ && inside { inside = 0; close(file); next }
        inside && first && !/^\{/ { inside = 0; next }   # a command line, not a show
        inside { first = 0; print > file }'
count=$(find "$work/blocks" -name '*.json' | wc -l)
[ "$count" -ge 4 ] || fail "only $count JSON blocks found in docs/shows.md and tvk-show(5)"

# Beside the shows, the picture the example names.
cp "$source_dir/docs/examples/logo.tvk" "$work/blocks/"
failed=0
for block in "$work/blocks"/*.json; do
    name=$(basename "$block")
    show=$block
    if ! grep -qE '"(items|zones)"' "$block"; then
        show=$work/blocks/$name.show
        { printf '{"items": [\n'; cat "$block"; printf ']}\n'; } >"$show"
        name="$name (one item)"
    fi
    status=0
    "$tvkplay" "$show" --port "$work/no-board" --once 2>"$work/play.err" || status=$?
    if [ "$status" -eq 1 ] && grep -q 'cannot open' "$work/play.err"; then
        echo "taken: $name"
    else
        echo "REFUSED (exit $status): $name"
        sed 's/^/    /' "$work/play.err"
        sed 's/^/    | /' "$block"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || fail "a show the documents give is not read as written"
echo "every one of the $count shows the documents give is read as written"
