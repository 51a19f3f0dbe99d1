#!/usr/bin/env bash
# Plays the example show through once as its documents say to, from a working folder that holds
# nothing of the suite's: tvkplay must take the show whole, find its picture beside it and the
# glyph table for its texts where the programs find their data, and every frame must reach the
# simulator. The picture, narrower than the board, stands whole in some frame as it scrolls by.
#
#   play_example.sh TVKSIM TVKPLAY SHOW.json
set -euo pipefail

tvksim=$1
tvkplay=$(readlink -f "$2")
show=$3
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"

picture=$(dirname "$show")/$(sed -n 's/.*"picture": "\([^"]*\)".*/\1/p' "$show")
[ -f "$picture" ] || fail "the show's picture $picture is not beside it"
[ -n "$(tr -d '\0' <"$picture")" ] || fail "the show's picture $picture is dark"
echo "playing $show with its picture $(basename "$picture")"

start_simulator "$tvksim" "$work/frames.log"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$tvkplay" "$show" --port "$sim_port" --once) 2>"$work/play.err" ||
    { cat "$work/play.err"; fail "tvkplay did not play $show"; }
cat "$work/play.err"
grep -qF "tvkplay: playing $show (5 items) on $sim_port" "$work/play.err" ||
    fail "tvkplay did not say it plays the show's 5 items"

lit=$(lit_frames "$work/frames.log")
[ "$lit" -gt 0 ] || fail "every frame was dark: the texts found no glyph table"
picture_hex=$(od -An -v -tx1 "$picture" | tr -d ' \n')
grep -q "$picture_hex" "$work/frames.log" || fail "no frame shows the picture $picture whole"
echo "$lit lit frames, the picture among them"
