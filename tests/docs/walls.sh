#!/usr/bin/env bash
# The README's "Walls" recipe run as written: three simulated boards side by side linked at
# /tmp/wall-1 to -3 (here in the scratch folder, and headless with a log a board), and tvkplay
# playing the example wall show on the three. Every board must show lit frames of its own slice.
#
#   walls.sh SOURCE_DIR TVKSIM TVKPLAY
set -euo pipefail

source_dir=$1
tvksim=$2
tvkplay=$3
source "$(dirname "$0")/../support/scratch.sh"

sed -n '/^## Walls$/,/^## /p' "$source_dir/README.md" | sed -n '/^```sh$/,/^```$/p' |
    grep -E '^(tvksim|tvkplay) ' >"$work/recipe"
[ "$(grep -c . "$work/recipe")" -eq 2 ] || fail "the Walls recipe is not two lines: $(cat "$work/recipe")"
sim_line=$(grep '^tvksim ' "$work/recipe")
play_line=$(grep '^tvkplay ' "$work/recipe")
[ "$sim_line" = "tvksim --wall 3x1 --link /tmp/wall &" ] || fail "unexpected tvksim line: $sim_line"

# The lines as written, the links in the scratch folder and the simulator drawing nothing.
read -r -a sim_args <<<"${sim_line#tvksim }"
sim_args=("${sim_args[@]/\/tmp\/wall/$work/wall}")
unset 'sim_args[-1]'  # the "&"
export QT_QPA_PLATFORM=offscreen
"$tvksim" "${sim_args[@]}" --headless --log "$work/board.log" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for place in 1 2 3; do
    for _ in $(seq 100); do [ -e "$work/wall-$place" ] && break; sleep 0.1; done
    [ -e "$work/wall-$place" ] || { cat "$work/sim.err"; fail "tvksim made no link $work/wall-$place"; }
done

read -r -a play_args <<<"${play_line#tvkplay }"
play_args=("${play_args[@]/\/tmp\/wall/$work/wall}")
(cd "$source_dir" && exec "$tvkplay" "${play_args[@]}") 2>"$work/play.err" &
pids+=($!)

# Each board lights up with its own part of the line: the leftmost once the line has crossed
# the two others, some 15 s.
for place in 1 2 3; do
    for _ in $(seq 1200); do
        grep -qv ' 0*$' "$work/board-$place.log" 2>/dev/null && break
        sleep 0.1
    done
    grep -qv ' 0*$' "$work/board-$place.log" 2>/dev/null ||
        { cat "$work/play.err"; fail "board $place showed nothing"; }
done
grep -q "on a wall of 3 boards" "$work/play.err" || { cat "$work/play.err"; fail "tvkplay did not say it plays a wall"; }
cat "$work/play.err"
echo "the three boards show the wall show"
