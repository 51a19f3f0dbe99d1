#!/usr/bin/env bash
# The example show the documents give is the one the package installs, word for word: docs/shows.md
# and tvk-show(5) show docs/examples/shop.json. Then it plays as they say, with the built programs.
#
#   check_example.sh SOURCE_DIR TVKSIM TVKPLAY
set -euo pipefail

source_dir=$1
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }

example=$source_dir/docs/examples/shop.json
# The first JSON block of docs/shows.md, and the first example block of tvk-show(5) in plain text.
sed -n '/^```json$/,/^```$/p' "$source_dir/docs/shows.md" | sed '1d;/^```$/,$d' >"$work/shows.md.json"
sed -n '/^\.SH EXAMPLE/,/^\.SH /p' "$source_dir/docs/man/tvk-show.5" | sed -n '/^\.EX$/,/^\.EE$/p' |
    sed '1d;/^\.EE$/,$d' | sed 's/\\-/-/g' >"$work/tvk-show.5.json"
for copy in shows.md tvk-show.5; do
    diff -u "$example" "$work/$copy.json" || fail "the example in $copy is not $example"
done
echo "docs/shows.md and tvk-show(5) give docs/examples/shop.json"

bash "$(dirname "$0")/play_example.sh" "$2" "$3" "$example"
