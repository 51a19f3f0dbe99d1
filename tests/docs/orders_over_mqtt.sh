#!/usr/bin/env bash
# The orders over MQTT of the README and tvkd(8), run as written against a real broker, with two built agents on
# simulators standing in for the boards hall and door, both in the group lobby ("broker" is the
# test's own broker): the mosquitto_rr line must print the answer its comment shows, and the
# lines of "Many boards on one broker" must reach both boards of the group.
#
#   orders_over_mqtt.sh SOURCE_DIR TVKSIM TVKD
set -euo pipefail

source_dir=$1 tvksim=$2 tvkd=$3
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/agents.sh"
source "$(dirname "$0")/../support/man_examples.sh"
needs "Debian's mosquitto, mosquitto-clients, python3" mosquitto mosquitto_pub mosquitto_sub mosquitto_rr python3

readme=$source_dir/README.md
grep -E '^mosquitto_rr ' "$readme" >"$work/answer.recipe" || fail "the README gives no mosquitto_rr line"
sed -n '/^### Many boards on one broker$/,/^### /p' "$readme" | sed -n '/^```sh$/,/^```$/p' |
    grep -E '^mosquitto_(pub|sub) ' >"$work/group.recipe" || true
[ "$(grep -c . "$work/group.recipe")" -ge 2 ] || fail "Many boards on one broker gives no orders"

start_broker
start_agents "$tvkd" lobby hall door
hold 'hall door' '"online":true'

# run_line LINE [OPTION...]: runs a README line without its comment, "-h broker" naming the
# test's broker, with the options given after it.
run_line() {
    local line=$1
    shift
    echo "\$ $line" >&2
    line=${line%%   #*}
    line=${line//-h broker/-h 127.0.0.1 -p $broker_port}
    eval "$line \"\$@\""
}

read -r line <"$work/answer.recipe"
expected=${line##*# }
answer=$(run_line "$line" -W 10) || fail "mosquitto_rr heard no answer"
[ "$answer" = "$expected" ] || fail "mosquitto_rr printed $answer, the README shows $expected"
hold hall 'Скидки до 50%'

# run_orders FILE: runs its lines; each order must reach the boards its topic names.
run_orders() {
    local line text boards
    while IFS= read -r line; do
        case $line in
            mosquitto_sub*)
                run_line "$line" -C 2 -W 10 >"$work/states" || fail "the states did not come"
                for board in hall door; do
                    grep -qF "\"board\":\"$board\"" "$work/states" ||
                        fail "tarvik/+/state gave no state of $board: $(cat "$work/states")"
                done ;;
            *)
                case $line in
                    mosquitto_rr*)
                        answer=$(run_line "$line" -W 10) || fail "mosquitto_rr heard no answer"
                        grep -qF '"ok":true' <<<"$answer" || fail "mosquitto_rr heard $answer" ;;
                    *) run_line "$line" ;;
                esac
                boards='hall door'
                [[ $line == *tarvik/group/* ]] || boards=$(sed -n 's|.*tarvik/\([a-z]*\)/.*|\1|p' <<<"$line")
                text=$(sed -n "s/.*-m '\(.*\)'.*/\1/p" <<<"$line")
                case $text in
                    '{'*) hold "$boards" "$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["text"])' "$text")" ;;
                    *) hold "$boards" "$text" ;;
                esac ;;
        esac
    done <"$1"
}
run_orders "$work/group.recipe"

# tvkd(8)'s orders over the network, its continued lines joined.
man_recipe "$source_dir/docs/man/tvkd.8" 'tarvik/group/lobby/alert' |
    sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba' -e '}' >"$work/tvkd.8.recipe"
[ "$(grep -c . "$work/tvkd.8.recipe")" -ge 3 ] || fail "tvkd(8) gives no orders over the network"
run_orders "$work/tvkd.8.recipe"
echo "the answer and the orders of the README and tvkd(8) run as written on both boards"
