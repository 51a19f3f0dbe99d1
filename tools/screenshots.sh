#!/usr/bin/env bash
# Takes a screenshot of each program's window on a virtual X screen (Xvfb) with a window manager
# (openbox) drawing the windows' frames and titles, next to the display simulator's window
# showing what the program sends.
#
#   tools/screenshots.sh [BUILD_DIR] [OUTPUT_DIR]     (defaults: build, docs/screenshots)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
OUT_DIR=${2:-$ROOT/docs/screenshots}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
work=$(mktemp -d /tmp/tvkXXXX)
pids=()

stop_programs() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
cleanup() {
    stop_programs
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number of our own.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1000x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# The windows speak Russian, whatever the user's own locale, but where a shot asks for English.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
# The windows start as they do the first time, whatever the user's own runs left remembered.
export XDG_CONFIG_HOME="$work/config"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm_pid=$!

# Waits for a window whose title contains $1 and moves it to x=$2, y=$3: its client area, so
# that the window manager's title bar stays on the screen above it.
place() {
    local id
    id=$(xdotool search --sync --limit 1 --onlyvisible --name "$1")
    xdotool windowmove "$id" "$2" "$3"
}

# The simulator at the bottom of the screen, listening on $work/tty.
start_simulator() {
    "$BUILD_DIR/sim/tvksim" --link "$work/tty" >/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -e "$work/tty" ] && break; sleep 0.1; done
    place "tvksim" 10 330
}

shoot() {
    sleep "${2:-2}"
    "$BUILD_DIR/tools/grabscreen" "$OUT_DIR/$1.png"
    echo "wrote $OUT_DIR/$1.png"
    stop_programs
}

# A picture to scroll and to edit, made from text by the converter.
printf 'Tarvik: бегущая строка' >"$work/text.txt"
(cd "$ROOT/fonts" && "$BUILD_DIR/textconv/tvktext" "$work/text.txt" -o "$work/picture.tvk")

start_simulator
(cd "$ROOT/fonts" && exec "$BUILD_DIR/clock/tvkclock" --port "$work/tty" --send --position 11) &
pids+=($!)
place "Tarvik-часы" 10 30
shoot tvkclock

start_simulator
"$BUILD_DIR/ticker/tvkticker" --port "$work/tty" --speed 2 --start "$work/picture.tvk" &
pids+=($!)
place "Бегущая строка" 10 30
shoot tvkticker 6

start_simulator
(cd "$ROOT/fonts" && exec "$BUILD_DIR/live/tvklive" --port "$work/tty") &
pids+=($!)
place "Tarvik realtime" 10 30
# Give the window the focus, then type into its text box.
sleep 0.5
live_window=$(xdotool search --limit 1 --onlyvisible --name "Tarvik realtime")
xdotool windowactivate --sync "$live_window"
xdotool mousemove --window "$live_window" 175 50 click 1
xdotool type --delay 80 "Hello, Tarvik!"
shoot tvklive

"$BUILD_DIR/editor/tvkeditor" "$work/picture.tvk" &
pids+=($!)
place "Создание изображений" 10 30
shoot tvkeditor

(cd "$ROOT/fonts" && exec "$BUILD_DIR/textconv/tvktext") &
pids+=($!)
place "Создание текста" 10 30
shoot tvktext

# The same windows for a user with an English locale.
start_simulator
LANG=en_US.UTF-8 "$BUILD_DIR/ticker/tvkticker" --port "$work/tty" --speed 2 --start "$work/picture.tvk" &
pids+=($!)
place "Tarvik running line" 10 30
shoot tvkticker-en 6

LANG=en_US.UTF-8 "$BUILD_DIR/editor/tvkeditor" "$work/picture.tvk" &
pids+=($!)
place "Tarvik picture editor" 10 30
shoot tvkeditor-en

# The web console in headless Chromium at 1280×800 and 390×844, in Russian and English, a real
# agent playing to the simulator: the board, the zones' bands and the picture editor
# (board_test.py), the whole page on a desktop and a phone, a timed message and the zones
# (console_*_test.py), and the show editor with a draft (show_editor_test.py). Skipped where
# Chromium, its driver or Mosquitto are missing.
stop_programs
if command -v chromedriver >/dev/null && [ -x /usr/sbin/mosquitto ] && [ -x "$BUILD_DIR/agent/tvkd" ]; then
    for shots in "board_test.py BoardLayoutTest.test_screenshots" \
                 "console_layout_test.py LayoutTest.test_layouts" \
                 "console_layout_test.py LayoutTest.test_a_phone_shows_big_lights_whole_item_heads_and_named_inputs" \
                 "console_message_test.py MessagePanelTest.test_page_loads_and_shows_what_the_board_shows" \
                 "console_zones_test.py ZonesAndValuesTest.test_values_round_trip_and_show_what_the_agent_has" \
                 "show_editor_test.py ShowEditorTest.test_screenshots_of_the_editor_with_a_draft"; do
        read -r script test <<<"$shots"
        (cd "$ROOT/tests/web" &&
            TVK_SCREENSHOTS_DIR="$OUT_DIR" /usr/bin/python3 "$script" \
                --tvkd "$BUILD_DIR/agent/tvkd" --tvksim "$BUILD_DIR/sim/tvksim" \
                --mosquitto /usr/sbin/mosquitto --web "$ROOT/web" --font "$ROOT/fonts/chartable.tvk" \
                "$test")
    done
    for shot in "$OUT_DIR"/console-*.png "$OUT_DIR"/editor-draft-*.png; do echo "wrote $shot"; done
else
    echo "no chromedriver, Mosquitto or tvkd: the console's screenshots are not taken" >&2
fi
