#!/usr/bin/env bash
# tvkplay(1)'s example of a show written on the spot and played once, run as written in a folder
# of its own, the simulator's port for /dev/ttyUSB0: it must end by itself with status 0, having
# lit the board and then darkened it (--clear-on-exit).
#
#   play_closed.sh SOURCE_DIR TVKSIM TVKPLAY
set -euo pipefail

source_dir=$1 tvksim=$2
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"
source "$(dirname "$0")/../support/man_examples.sh"
mkdir "$work/bin" "$work/here"
ln -s "$(readlink -f "$3")" "$work/bin/tvkplay"
export PATH=$work/bin:$PATH

lines=$(man_recipe "$source_dir/docs/man/tvkplay.1" 'closed.json')
[ -n "$lines" ] || fail "tvkplay(1) has no example that writes closed.json"
start_simulator "$tvksim" "$work/frames.log"
cd "$work/here"
while IFS= read -r line; do
    echo "\$ $line"
    eval "${line//\/dev\/ttyUSB0/\$sim_port}" || fail "the line ended with status $?"
done <<<"$lines"
[ "$(lit_frames "$work/frames.log")" -gt 0 ] || fail "the board was never lit"
# The dark frame may still be on the line when tvkplay ends.
deadline=$((SECONDS + 10))
until tail -1 "$work/frames.log" | awk '{ exit !($2 ~ /^0+$/) }'; do
    [ $SECONDS -lt $deadline ] || fail "the board was not darkened at the end"
    sleep 0.1
done
echo "tvkplay(1)'s closed.json example runs as written: lit, then dark"
