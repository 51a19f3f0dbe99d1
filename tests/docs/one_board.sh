#!/usr/bin/env bash
# The README's "One board" recipe, its orders run as written against a real broker, the built
# agent and the simulator standing in for the board: the installing and the unit are the
# package's (its own test), and the packaged examples are taken from docs/examples. Each show
# published must become the one that plays, the picture of shop.json going inline.
#
#   one_board.sh SOURCE_DIR TVKSIM TVKD TVKCTL
set -euo pipefail

source_dir=$1
tvksim=$2
tvkd=$3
tvkctl_program=$4
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"
needs "Debian's mosquitto, mosquitto-clients, python3" mosquitto mosquitto_pub mosquitto_sub python3

# The recipe's lines that order the board, as the README gives them.
sed -n '/^### One board$/,/^### /p' "$source_dir/README.md" | sed -n '/^```sh$/,/^```$/p' |
    grep -E '^(mosquitto_pub|mosquitto_sub|tvkctl) ' >"$work/recipe"
[ "$(grep -c . "$work/recipe")" -ge 4 ] || fail "the One board recipe gives no orders: $(cat "$work/recipe")"
grep -q 'examples/hall.json' "$work/recipe" || fail "the recipe publishes no packaged show"

# A broker of the test's own on a free loopback port, run as this user.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'allow_anonymous true\nuser %s\nlistener %s 127.0.0.1\n' "$(id -un)" "$port" >"$work/mosquitto.conf"
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
"$mosquitto" -c "$work/mosquitto.conf" 2>"$work/mosquitto.err" &
pids+=($!)
until mosquitto_pub -p "$port" -t probe -n 2>/dev/null; do
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/mosquitto.err"; fail "mosquitto did not start"; }
    sleep 0.1
done

start_simulator "$tvksim" "$work/frames.log"
"$tvkd" --port "$sim_port" --board hall --broker "127.0.0.1:$port" --state-dir "$work/state" \
    2>"$work/tvkd.err" &
pids+=($!)
agent=${pids[-1]}

# Waits (30 s at most) for the retained message on `topic` to contain `text`.
retained() {
    mosquitto_sub -p "$port" -t "$1" -C 1 -W 2 2>/dev/null || true
}
wait_for() {
    local topic=$1 text=$2 deadline=$((SECONDS + 30))
    until retained "$topic" | grep -qF -- "$text"; do
        kill -0 "$agent" 2>/dev/null || { cat "$work/tvkd.err"; fail "tvkd ended"; }
        [ $SECONDS -lt $deadline ] ||
            { cat "$work/tvkd.err"; fail "$topic never held $text; it holds: $(retained "$topic")"; }
    done
}
wait_for tarvik/hall/state '"online":true'

mosquitto_pub=(mosquitto_pub -p "$port")
tvkctl=("$tvkctl_program" --broker "127.0.0.1:$port")
mosquitto_sub=(mosquitto_sub -p "$port" -C 1 -W 10)
while IFS= read -r line; do
    line=${line//\/usr\/share\/doc\/tarvik\/examples\//$source_dir/docs/examples/}
    echo "\$ $line"
    read -r program rest <<<"$line"
    eval "set -- $rest"
    case $program in
        mosquitto_pub) "${mosquitto_pub[@]}" "$@" ;;
        mosquitto_sub) "${mosquitto_sub[@]}" "$@" >"$work/state.json" || fail "no state came" ;;
        tvkctl) "${tvkctl[@]}" "$@" || fail "tvkctl ended with status $?" ;;
    esac
    case $line in
        *hall.json*) wait_for tarvik/hall/show/current 'Добро пожаловать в зал' ;;
        *shop.json*) wait_for tarvik/hall/show/current '"data"' ;;
        *"-m pause"*) wait_for tarvik/hall/state '"paused":true' ;;
    esac
done <"$work/recipe"
grep -q '"error":null' "$work/state.json" || fail "the state after the recipe: $(cat "$work/state.json")"

# shop.json names its picture: published as it stands it is refused, and the board keeps its show.
"${mosquitto_pub[@]}" -t tarvik/hall/show -f "$source_dir/docs/examples/shop.json"
wait_for tarvik/hall/state 'an order may not name a file'
echo "the One board recipe runs as written; shop.json published as a file is refused"
