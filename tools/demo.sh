#!/usr/bin/env bash
# The suite's main job: the display simulator, with the clock sending the time of day to it.
#
#   tools/demo.sh BUILD_DIR
#
# The simulator's line gets a stable name (printed at start) that any of the programs can be
# given as their port. With a display both programs open their windows; without one the
# simulator draws the board in this terminal and the clock runs on Qt's offscreen platform.
# Ctrl-C ends both.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SIM=$BUILD_DIR/sim/tvksim
CLOCK=$BUILD_DIR/clock/tvkclock
LINK=/tmp/tvk-display-${USER:-$(id -un)}
CLOCK_LOG=$(mktemp "${TMPDIR:-/tmp}/tvkclock-log.XXXXXX")

pids=()
finish() {
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -f "$CLOCK_LOG"
}
trap finish EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    sim_view=()
    clock_env=()
else
    sim_view=(--term)
    clock_env=(QT_QPA_PLATFORM=offscreen)
fi

"$SIM" "${sim_view[@]}" --link "$LINK" &
pids+=($!)

# The simulator makes the link once its line is ready.
for _ in $(seq 100); do
    [ -L "$LINK" ] && [ -e "$LINK" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || exit 1
    sleep 0.1
done
[ -e "$LINK" ] || { echo "demo: the simulator made no line at $LINK" >&2; exit 1; }
echo "The display listens on $LINK (Ctrl-C ends the demo)." >&2

# The clock reads chartable.tvk from its working directory. Its messages go to a file so that
# they cannot scribble over a board drawn in the terminal.
(cd "$ROOT/fonts" && exec env "${clock_env[@]}" "$CLOCK" --port "$LINK" --send --position 0) 2>"$CLOCK_LOG" &
pids+=($!)

# Runs until Ctrl-C, or until either program ends (its window closed), which ends the other.
wait -n "${pids[@]}" || true
