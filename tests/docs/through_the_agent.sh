#!/usr/bin/env bash
# The recipes that drive a board through its agent, run as written: tvkplay(1)'s show on
# mqtt://broker/hall changed without a restart (kill -HUP %1), and tvkclock(1)'s clock on
# mqtt://broker/hall. "broker" is the test's own broker; the board hall is a built agent on a
# simulator that logs its frames, and shop.json the packaged one (with its picture). The player
# must say it reloaded the show and the clock must change the board's picture.
#
#   through_the_agent.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "$1") build_dir=$(readlink -f "$2")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/agents.sh"
source "$(dirname "$0")/../support/installed_names.sh"
needs "Debian's mosquitto, mosquitto-clients" mosquitto mosquitto_pub mosquitto_sub
offscreen_windows
put_on_path sim/tvksim agent/tvkd show/tvkplay clock/tvkclock
tvksim=$work/bin/tvksim

start_broker
start_agents "$work/bin/tvkd" lobby hall
hold hall '"online":true'
cp "$source_dir/docs/examples/shop.json" "$source_dir/docs/examples/logo.tvk" "$work/here/"
cd "$work/here"

# as_here LINE: the line with the test's broker for "broker".
as_here() { echo "${1//mqtt:\/\/broker\//mqtt://127.0.0.1:$broker_port/}"; }
# lit_pictures: how many different lit pictures the board has been sent so far.
lit_pictures() { awk '$2 !~ /^0+$/ { print $2 }' "$work/hall.frames" | sort -u | wc -l; }
# until_true WHAT COMMAND...: waits (30 s at most) for COMMAND to succeed, failing with WHAT.
until_true() {
    local what=$1 deadline=$((SECONDS + 30))
    shift
    until "$@"; do
        kill -0 "${agents[0]}" 2>/dev/null || { cat "$work/hall.err"; fail "tvkd ended"; }
        [ $SECONDS -lt $deadline ] || { cat "$work"/*.err; fail "$what"; }
        sleep 0.1
    done
}

# tvkplay(1): the lines run by a shell of their own, so that %1 is the player's job; the second
# is typed once the player says what it plays, as an owner at a terminal would.
man_recipe "$source_dir/docs/man/tvkplay.1" 'mqtt://broker/hall' >"$work/play.recipe"
[ "$(grep -c . "$work/play.recipe")" -eq 2 ] || fail "tvkplay(1)'s lines: $(cat "$work/play.recipe")"
{
    read -r first
    read -r second
} <"$work/play.recipe"
[[ $first == *'&' && $second == 'kill -HUP %1' ]] || fail "tvkplay(1)'s lines: $(cat "$work/play.recipe")"
echo "\$ $first"
echo "\$ $second"
first=$(as_here "$first")
# The shell ends with 1 when the player ends first, 2 when it says nothing within 30 s; the
# player ends with it.
status=0
bash -c "
    trap 'kill %1 2>/dev/null' EXIT
    said() {
        until grep -q \"\$1\" \"$work/play.err\"; do
            kill -0 %1 2>/dev/null || exit 1
            [ \$SECONDS -lt 30 ] || exit 2
            sleep 0.1
        done
    }
    ${first%&} 2>\"$work/play.err\" &
    said '^tvkplay: playing'
    $second
    said '^tvkplay: reloaded shop.json'
" || status=$?
[ "$status" -eq 0 ] ||
    { cat "$work/play.err"; fail "tvkplay(1)'s lines did not play and reload the show (status $status)"; }
cat "$work/play.err"
until_true "the board was sent no lit picture by the player" eval '[ "$(lit_pictures)" -ge 1 ]'

# tvkclock(1): the clock must change the board's picture.
line=$(man_recipe "$source_dir/docs/man/tvkclock.1" 'mqtt://broker/hall')
[ -n "$line" ] || fail "tvkclock(1) gives no clock through the agent"
echo "\$ $line"
before=$(lit_pictures)
eval "$(as_here "$line") 2>\"\$work/clock.err\" &"
pids+=($!)
until_true "the clock did not change the board's picture" eval '[ "$(lit_pictures)" -ge $((before + 2)) ]'
echo "tvkplay(1)'s and tvkclock(1)'s lines through the agent run as written"
