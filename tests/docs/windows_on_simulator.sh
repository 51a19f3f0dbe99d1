#!/usr/bin/env bash
# The recipes of the README and the manuals that drive the simulator from a window program, run as
# written: the running line (installed and from a build) and the clock. The installed names are the build's programs
# (on the PATH of a folder of links), "build/" is the build folder, /tmp/ the test's folder and
# /dev/pts/3 the port the simulator prints; the real board's /dev/ttyUSB0 is a simulator's
# pseudo-terminal put in its place. The simulator draws nothing and logs its frames. Each
# recipe must light the board with a picture that changes, as a running line and a clock do.
#
#   windows_on_simulator.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "$1") build_dir=$(readlink -f "$2")
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"
source "$(dirname "$0")/../support/installed_names.sh"
offscreen_windows
put_on_path textconv/tvktext sim/tvksim ticker/tvkticker clock/tvkclock

# changing_frames LOG: how many different lit pictures the simulator was sent.
changing_frames() { awk '$2 !~ /^0+$/ { print $2 }' "$1" | sort -u | wc -l; }

run_recipe() {
    local name=$1 lines=$2 line
    local frames=$work/${name//[^a-z0-9]/_}.frames
    [ -n "$lines" ] || fail "the README has no $name recipe"
    echo "== $name"
    : >"$frames"
    local window=
    # A recipe for a real board (/dev/ttyUSB0) drives a simulator put in the device's place.
    if [[ $lines == *' --port /dev/ttyUSB0'* ]]; then
        start_simulator "$work/bin/tvksim" "$frames"
    fi
    while IFS= read -r line; do
        echo "\$ $line"
        line=${line%%  #*}
        line=${line//\/tmp\//$work/}
        line=${line//\/dev\/pts\/3/\$sim_port}
        line=${line//\/dev\/ttyUSB0/\$sim_port}
        case $line in
            *tvksim*'&'*)
                : >"$work/sim.out"
                eval "${line%&*} --headless --log $frames >$work/sim.out 2>$work/sim.err &"
                pids+=($!)
                until [ -s "$work/sim.out" ]; do
                    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/sim.err"; fail "tvksim ended"; }
                    sleep 0.1
                done
                sim_port=$(head -1 "$work/sim.out") ;;
            *tvkticker* | *tvkclock*)
                eval "$line 2>$frames.err &"
                pids+=($!)
                window=${pids[-1]} ;;
            *) eval "$line" || fail "$name: the line ended with status $?" ;;
        esac
    done <<<"$lines"
    [ -n "$window" ] || fail "the $name recipe starts no window"
    local deadline=$((SECONDS + 30))
    until [ "$(changing_frames "$frames")" -ge 3 ]; do
        kill -0 "$window" 2>/dev/null || { cat "$frames.err"; fail "$name: the window ended"; }
        [ $SECONDS -lt $deadline ] ||
            { cat "$frames.err"; fail "$name: the board got $(changing_frames "$frames") lit pictures in 30 s"; }
        sleep 0.2
    done
    echo "$name: $(changing_frames "$frames") different lit pictures on the board"
    kill "$window" "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    pids=()
}

cd "$work/here"
run_recipe "running line, installed" "$(readme_recipe 'tvkticker --port /dev/pts/3' | grep -v build/)"
run_recipe "running line, from a build" "$(readme_recipe 'build/ticker/tvkticker --port /dev/pts/3')"
run_recipe "clock" "$(readme_recipe 'tvkclock --port /tmp/tarvik')"
run_recipe "clock on a real board" "$(readme_recipe 'tvkclock --port /dev/ttyUSB0 --send')"
run_recipe "tvkticker(1)" "$(man_recipe "$source_dir/docs/man/tvkticker.1" 'tvkticker --port /tmp/tarvik')"
run_recipe "tvkclock(1)" "$(man_recipe "$source_dir/docs/man/tvkclock.1" 'tvkclock --port /tmp/tarvik')"
echo "the running line and clock recipes of the README and the manuals run as written"
