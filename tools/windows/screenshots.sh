#!/usr/bin/env bash
# Takes a screenshot of each window program built for Windows, run under Wine on a virtual X
# screen (Xvfb) with Qt's Windows platform, in a Wine prefix of its own set to Russian.
#
#   tools/windows/screenshots.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR] [OUTPUT_DIR]
#   (defaults: build-windows, build, docs/screenshots/windows)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build-windows}/bin" && pwd)
LINUX=$(cd "${2:-$ROOT/build}" && pwd)
GRAB=$LINUX/tools/grabscreen
OUT_DIR=${3:-$ROOT/docs/screenshots/windows}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
work=$(mktemp -d /tmp/tvkXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1000x520x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display" WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=ru_RU.UTF-8
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
wineboot --init >/dev/null 2>&1 || true
# COM1 is the Linux simulator's pseudo-terminal, which takes what the windows send.
"$LINUX/sim/tvksim" --headless --link "$work/tty" >/dev/null 2>&1 &
pids+=($!)
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$work/tty" /f >/dev/null 2>&1
wineserver -w

# A picture for the ticker and the editor, made by the Windows converter.
cp "$ROOT/fonts/chartable.tvk" "$work/"
cd "$work"
printf 'Tarvik: бегущая строка' >text.txt
wine "$BIN/tvktext.exe" text.txt -o picture.tvk

# Starts a program, waits for its window and takes the screen.
shoot() {
    local name=$1 title=$2
    shift 2
    wine "$BIN/$name.exe" "$@" >/dev/null 2>&1 &
    for _ in $(seq 300); do
        xdotool search --limit 1 --onlyvisible --name "$title" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 3
    xdotool search --onlyvisible --name "$title" >/dev/null || echo "no window titled $title" >&2
    "$GRAB" "$OUT_DIR/$name.png"
    echo "wrote $OUT_DIR/$name.png"
    wineserver -k 2>/dev/null || true
    wineserver -w
}

shoot tvkclock "Tarvik-часы" --port COM1 --send --position 11
shoot tvkticker "Бегущая строка" --port COM1 --speed 2 --start picture.tvk
shoot tvklive "Tarvik realtime" --port COM1
shoot tvkeditor "picture.tvk" picture.tvk
shoot tvktext "Tarvik$"
