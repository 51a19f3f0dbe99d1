#!/usr/bin/env bash
# tvkd(8)'s "One board, its show kept on the broker", run as written: the test's folder stands
# for /etc, docs/ and desktop/ for /usr/share/doc/tarvik, the test's broker for the default one,
# and the simulator's pseudo-terminal for the config's /dev/ttyUSB0. The machine's services are
# not the test's to run: "systemctl enable --now" is said and skipped, and the agent started as
# the unit starts it. Each order must show on the board's state, and the state must come.
#
#   tvkd_one_board.sh SOURCE_DIR TVKSIM TVKD
set -euo pipefail

source_dir=$(readlink -f "$1") tvksim=$(readlink -f "$2") tvkd=$(readlink -f "$3")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/agents.sh"
source "$(dirname "$0")/../support/man_examples.sh"
needs "Debian's mosquitto, mosquitto-clients" mosquitto mosquitto_pub mosquitto_sub

start_broker
start_simulator "$tvksim" "$work/hall.frames"
lines=$(man_recipe "$source_dir/docs/man/tvkd.8" 'systemctl enable --now tvkd@hall' |
    sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba' -e '}')
[ "$(grep -c . <<<"$lines")" -eq 7 ] || fail "tvkd(8)'s One board: $lines"

agents=()
while IFS= read -r line; do
    echo "\$ $line"
    line=${line//\/etc\//$work/etc/}
    line=${line//\/usr\/share\/doc\/tarvik\/tvkd.conf.example/$source_dir/desktop/tvkd.conf.example}
    case $line in
        'systemctl enable '*)
            echo "  (skipped: the machine's services are not the test's; the agent started as the unit starts it)"
            sed -i "s|^port *=.*|port = $sim_port|" "$work/etc/tvk/tvkd-hall.conf"
            "$tvkd" --config "$work/etc/tvk/tvkd-hall.conf" --broker "127.0.0.1:$broker_port" \
                --state-dir "$work/state" 2>"$work/hall.err" &
            pids+=($!)
            agents+=($!)
            hold hall '"online":true' ;;
        mosquitto_sub*)
            eval "${line/mosquitto_sub /mosquitto_sub -p $broker_port -C 1 -W 10 }" >"$work/state.json" ||
                fail "no state came"
            grep -q '"board":"hall"' "$work/state.json" || fail "the state: $(cat "$work/state.json")" ;;
        mosquitto_pub*)
            eval "${line/mosquitto_pub /mosquitto_pub -p $broker_port }" || fail "the line ended with status $?"
            case $line in
                *'/text '*) hold hall 'Добро пожаловать' ;;
                *'/show '*) holds tarvik/hall/show/current 'Скидки до 50%' ;;
                *'-m pause'*) hold hall '"paused":true' ;;
            esac ;;
        *) eval "$line" || fail "the line ended with status $?" ;;
    esac
done <<<"$lines"
grep -q '"error":null' "$work/state.json" || fail "the state after the recipe: $(cat "$work/state.json")"
echo "tvkd(8)'s One board runs as written"
