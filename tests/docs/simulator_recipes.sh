#!/usr/bin/env bash
# The simulator's lines of the README and tvksim(1), and tvklive(1)'s, run as written. The
# installed names are the build's programs (on the PATH of a folder of links), "build/" is the
# build folder, /tmp/ the test's folder, /usr/share/doc/tarvik/examples/ docs/examples; windows
# draw on Qt's offscreen platform and --term draws into a pseudo-terminal (script(1)). Each line
# must do what the documents say of it: --link makes the link to the pseudo-terminal it prints
# (removed at exit), --term draws the board in braille, --log writes a line per frame and --stats
# the figures, and tvklive opens the port it is given. Frames come from tvkplay playing the
# packaged shop.json, as tvksim(1)'s example plays it.
#
#   simulator_recipes.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "$1") build_dir=$(readlink -f "$2")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/installed_names.sh"
needs "util-linux's script" script
offscreen_windows
put_on_path sim/tvksim show/tvkplay live/tvklive

# as_here LINE: the line without its comment or its '&', with the test's places for the
# documents'.
as_here() {
    local line=${1%%  #*}
    line=${line%"${line##*[! &]}"}
    line=${line//\/tmp\//$work/}
    line=${line//\/usr\/share\/doc\/tarvik\/examples\//$source_dir/docs/examples/}
    echo "$line"
}

# until_true SECONDS WHAT COMMAND...: waits for COMMAND to succeed, failing with WHAT after
# SECONDS.
until_true() {
    local deadline=$((SECONDS + $1)) what=$2
    shift 2
    until "$@"; do
        [ $SECONDS -lt $deadline ] || { cat "$work"/*.err 2>/dev/null; fail "$what"; }
        sleep 0.1
    done
}
# end PID NAME: asks PID to end as Ctrl-C does; it must end with 0 within 10 s.
end() {
    kill -INT "$1"
    until_true 10 "$2 did not end on Ctrl-C" eval "! kill -0 $1 2>/dev/null"
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$2 ended with status $status"
}
# feed PORT: tvkplay plays the packaged shop.json on PORT in the background.
feed() {
    tvkplay "$source_dir/docs/examples/shop.json" --port "$1" 2>"$work/feed.err" &
    pids+=($!)
    feeder=$!
}
# has_braille FILE: whether FILE holds a braille character other than the blank one.
has_braille() { LC_ALL=C grep -qaP '\xe2(\xa0[\x81-\xbf]|[\xa1-\xa3][\x80-\xbf])' "$1"; }

# run_sim LINE: runs a tvksim line as written and checks what it is documented to do.
run_sim() {
    local line=$1 command
    echo "\$ $line"
    command=$(as_here "$line")
    : >"$work/sim.out"
    case $command in
        *--term*)
            # The board drawn in a terminal: the line runs in a pseudo-terminal of its own.
            script -qfec "$command" /dev/null >"$work/sim.out" 2>"$work/sim.err" &
            local sim=$!
            pids+=("$sim")
            until_true 30 "$line printed no port" grep -q '^/dev/' "$work/sim.out"
            local port
            port=$(grep -m1 -o '^/dev/[^[:space:]]*' "$work/sim.out")
            feed "$port"
            until_true 30 "$line drew no lit light" has_braille "$work/sim.out"
            kill "$feeder"
            # script(1) passes Ctrl-C on to the line it runs.
            end "$sim" "$line" ;;
        *)
            eval "$command >\"\$work/sim.out\" 2>\"\$work/sim.err\" &"
            local sim=$!
            pids+=("$sim")
            until_true 30 "$line printed no port" test -s "$work/sim.out"
            local port
            port=$(head -1 "$work/sim.out")
            [[ $port == /dev/* ]] || fail "$line printed $port for its port"
            local link=
            [[ $command != *--link* ]] || link=$(sed 's/.*--link \([^ ]*\).*/\1/' <<<"$command")
            if [ -n "$link" ]; then
                [ "$(readlink "$link")" = "$port" ] || fail "$link is no link to $port"
                feed "$link"
            else
                feed "$port"
            fi
            local log=
            [[ $command != *--log* ]] || log=$(sed 's/.*--log \([^ ]*\).*/\1/' <<<"$command")
            if [ -n "$log" ]; then
                # A line per frame: the milliseconds, then the 180 bytes in hex.
                until_true 30 "$log got no lit frame" \
                    eval "grep -qE '^[0-9]+ [0-9a-f]{360}\$' '$log' && awk '\$2 !~ /^0+\$/ { n++ } END { exit !n }' '$log'"
            else
                until_true 30 "tvkplay did not play on $port" grep -q '^tvkplay: playing' "$work/feed.err"
            fi
            [[ $command != *--stats* ]] ||
                until_true 30 "$line printed no frames per second" grep -q 'frames/s' "$work/sim.err"
            kill "$feeder"
            end "$sim" "$line"
            [[ $command != *--stats* ]] || grep -q 'bytes in all' "$work/sim.err" ||
                fail "$line printed no totals at exit: $(cat "$work/sim.err")"
            if [ -n "$link" ] && { [ -e "$link" ] || [ -L "$link" ]; }; then
                fail "$link is still there after tvksim ended"
            fi ;;
    esac
}

cd "$work/here"
readme_recipe 'build/sim/tvksim --link /tmp/tarvik' >"$work/readme.recipe"
[ "$(grep -c . "$work/readme.recipe")" -eq 3 ] || fail "the README's simulator lines: $(cat "$work/readme.recipe")"
# Read from descriptor 3: script(1) and the feed read standard input.
while IFS= read -r line <&3; do run_sim "$line"; done 3<"$work/readme.recipe"

for wanted in 'tvksim --link' 'tvksim --term' 'tvksim --headless'; do
    man_recipe "$source_dir/docs/man/tvksim.1" "$wanted" | grep -E '^tvksim '
done >"$work/man.recipe"
# tvksim(1)'s tvkplay line is the feed the checks above play, "in another terminal".
man_recipe "$source_dir/docs/man/tvksim.1" 'tvkplay /usr/share/doc/tarvik/examples/shop.json --port /tmp/tarvik' |
    grep -q '^tvkplay /usr/share/doc/tarvik/examples/shop.json --port /tmp/tarvik ' ||
    fail "tvksim(1) no longer plays the packaged shop.json on /tmp/tarvik"
[ "$(sort -u "$work/man.recipe" | grep -c .)" -ge 3 ] || fail "tvksim(1)'s lines: $(cat "$work/man.recipe")"
while IFS= read -r line <&3; do run_sim "$line"; done 3< <(sort -u "$work/man.recipe")

# tvklive(1): the window opens the port it is given at start.
man_recipe "$source_dir/docs/man/tvklive.1" 'tvklive --port /tmp/tarvik' >"$work/live.recipe"
[ "$(grep -c . "$work/live.recipe")" -eq 2 ] || fail "tvklive(1)'s lines: $(cat "$work/live.recipe")"
while IFS= read -r line <&3; do
    echo "\$ $line"
    command=$(as_here "$line")
    case $command in
        tvksim*)
            : >"$work/sim.out"
            eval "$command --headless >\"\$work/sim.out\" 2>\"\$work/sim.err\" &"
            pids+=($!)
            sim=$!
            until_true 30 "$line printed no port" test -s "$work/sim.out" ;;
        tvklive*)
            eval "$command 2>\"\$work/live.err\" &"
            pids+=($!)
            live=$!
            pty=$(head -1 "$work/sim.out")
            until_true 30 "tvklive did not open $pty" \
                eval "ls -l /proc/$live/fd 2>/dev/null | grep -q -- '-> $pty\$'" ;;
    esac
done 3<"$work/live.recipe"
kill "$live"
end "$sim" "tvksim"
echo "the simulator's lines of the README and tvksim(1), and tvklive(1)'s, run as written"
