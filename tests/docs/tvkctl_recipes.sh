#!/usr/bin/env bash
# The tvkctl lines of the README's "The fleet from a terminal" and tvkctl(1)'s EXAMPLES, run as
# written against a real broker, with two built agents on simulators standing in for the boards
# hall and door, both in the group lobby. The test's broker stands for the default one and for
# broker.lan:1883, a config file of the test's own for /etc/tvk/tvkd-hall.conf, and docs/examples
# shop.json (a show with a picture) for week.json. The README's forms are taken apart: the
# synopsis is left out, "[--priority P]" is run without and with a priority, and
# "pause|resume|clear|next|dismiss" as each of its commands. Every order must end with status 0
# and a line for each board it went to; boards must list both; the text must reach both boards of
# the group; each watch must show what it watches and end with 0 on Ctrl-C (SIGINT).
#
#   tvkctl_recipes.sh SOURCE_DIR TVKSIM TVKD TVKCTL
set -euo pipefail

source_dir=$(readlink -f "$1") tvksim=$(readlink -f "$2") tvkd=$(readlink -f "$3")
tvkctl_program=$(readlink -f "$4")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/agents.sh"
source "$(dirname "$0")/../support/man_examples.sh"
needs "Debian's mosquitto, mosquitto-clients, python3, coreutils" mosquitto mosquitto_pub mosquitto_sub python3 stdbuf

# The README's block and tvkctl(1)'s examples, each line without its comment; the README's
# synopsis (its first line) left out, its alternatives written out.
sed -n '/^## The fleet from a terminal/,/^## /p' "$source_dir/README.md" | sed -n '/^```sh$/,/^```$/p' |
    grep -E '^tvkctl ' | tail -n +2 >"$work/readme.recipe"
[ "$(grep -c . "$work/readme.recipe")" -ge 6 ] || fail "the README gives no tvkctl lines: $(cat "$work/readme.recipe")"
man_recipe "$source_dir/docs/man/tvkctl.1" 'tvkctl boards' >"$work/man.recipe"
[ "$(grep -c . "$work/man.recipe")" -ge 5 ] || fail "tvkctl(1) gives no examples: $(cat "$work/man.recipe")"
expand() {
    local line
    while IFS= read -r line; do
        line=${line%%  #*}
        line=${line%"${line##*[! ]}"}
        case $line in
            *'[--priority P]'*)
                echo "${line/ \[--priority P\]/}"
                echo "${line/\[--priority P\]/--priority 1}" ;;
            *'pause|resume|clear|next|dismiss'*)
                for command in pause resume clear next dismiss; do
                    echo "${line/pause|resume|clear|next|dismiss/$command}"
                done ;;
            *) echo "$line" ;;
        esac
    done
}

start_broker
start_agents "$tvkd" lobby hall door
printf 'port = %s\nboard = hall\nbroker = 127.0.0.1:%s\n' "$sim_port" "$broker_port" \
    >"$work/tvkd-hall.conf"
cp "$source_dir/docs/examples/shop.json" "$work/week.json"
cp "$source_dir/docs/examples/logo.tvk" "$work/"

hold 'hall door' '"online":true'

# watch LINE WANTED [COMMAND...]: runs a watch line in the background, and COMMAND once it
# watches, until its output holds WANTED (a pattern of grep -P); then asks it to end as Ctrl-C
# does: it must end with 0.
watch() {
    local line=$1 wanted=$2 deadline=$((SECONDS + 30))
    shift 2
    eval "$line >\"\$work/watch.out\" 2>\"\$work/watch.err\" &"
    local watcher=$!
    pids+=("$watcher")
    until grep -q 'watching' "$work/watch.err"; do
        kill -0 "$watcher" 2>/dev/null || { cat "$work/watch.err"; fail "$line ended by itself"; }
        [ $SECONDS -lt $deadline ] || { cat "$work/watch.err"; fail "$line never began"; }
        sleep 0.1
    done
    [ $# -eq 0 ] || "$@" >/dev/null
    until LC_ALL=C grep -qaP -- "$wanted" "$work/watch.out"; do
        kill -0 "$watcher" 2>/dev/null || { cat "$work/watch.err"; fail "$line ended by itself"; }
        [ $SECONDS -lt $deadline ] || { cat "$work/watch.err"; fail "$line never showed $wanted"; }
        sleep 0.1
    done
    kill -INT "$watcher"
    deadline=$((SECONDS + 10))
    while kill -0 "$watcher" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "$line did not end on Ctrl-C"
        sleep 0.1
    done
    local status=0
    wait "$watcher" || status=$?
    [ "$status" -eq 0 ] || fail "$line ended with status $status on Ctrl-C"
}

# A board that an earlier line cleared or paused lit again with a show that moves.
play_a_show() {
    "$tvkctl_program" --broker "127.0.0.1:$broker_port" resume hall
    "$tvkctl_program" --broker "127.0.0.1:$broker_port" show hall "$work/week.json"
}

cd "$work"
run_recipe() {
    local line command
    while IFS= read -r line; do
        echo "\$ $line"
        command=${line//broker.lan:1883/127.0.0.1:$broker_port}
        command=${command//\/etc\/tvk\/tvkd-hall.conf/$work/tvkd-hall.conf}
        case $command in
            *--broker* | *--config*) ;;
            *) command=${command/tvkctl /tvkctl --broker 127.0.0.1:$broker_port } ;;
        esac
        command=${command/tvkctl/\"\$tvkctl_program\"}
        case $line in
            *' watch '*--board*)
                # The board drawn in braille from the frames that come: a show that moves is
                # ordered once the watch begins. Standard output is a file here, written a line at
                # a time as on a terminal.
                watch "stdbuf -oL $command" '\xe2[\xa0-\xa3]' play_a_show ;;
            *' watch '*) watch "$command" '^hall: online' ;;
            *)
                local status=0
                eval "$command" >"$work/out" 2>"$work/err" || status=$?
                cat "$work/out" "$work/err"
                [ "$status" -eq 0 ] || fail "$line ended with status $status"
                case $line in
                    *' boards --json'*)
                        python3 -c 'import json, sys; ids = sorted(b["id"] for b in json.load(sys.stdin)); sys.exit(ids != ["door", "hall"])' <"$work/out" ||
                            fail "boards --json does not list hall and door" ;;
                    *' boards'*)
                        grep -q '^hall ' "$work/out" && grep -q '^door ' "$work/out" ||
                            fail "boards does not list hall and door" ;;
                    *' @lobby '*)
                        grep -q '^hall: ' "$work/out" && grep -q '^door: ' "$work/out" ||
                            fail "an order to @lobby did not say what both boards answered" ;;
                    *) grep -q '^hall: ' "$work/out" || fail "the order did not say what hall answered" ;;
                esac
                # A text shown must be on the board; one that waits behind an alert an earlier
                # line gave is told so, and is not.
                case $line in
                    *"text @lobby 'Скидки до 50%'"*) hold 'hall door' 'Скидки до 50%' ;;
                    *"text hall 'Sale until 8 pm'"*)
                        grep -q '^hall: shown' "$work/out" && hold hall 'Sale until 8 pm' ;;
                    *' pause hall'*) hold hall '"paused":true' ;;
                esac ;;
        esac
    done
}
expand <"$work/readme.recipe" | run_recipe
expand <"$work/man.recipe" | run_recipe
echo "the tvkctl lines of the README and tvkctl(1) run as written"
