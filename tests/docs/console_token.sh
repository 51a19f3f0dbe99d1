#!/usr/bin/env bash
# The console's token recipes, run as written: tvkd(8)'s (the config lines, the token made, the
# unit given it with "systemctl edit", the console asked with curl) and the README's (the token
# made, the unit's drop-in written, the unit restarted). The test's folder stands for /etc; the
# config is the packaged example with the test's simulator and broker, and 8080 a free port. The
# machine's services are not the test's to run: each systemctl line is said and skipped, and the
# test does what the unit then does, the credentials its drop-in loads handed over in
# $CREDENTIALS_DIRECTORY as systemd hands them. curl reaches shop-board.local on the loopback
# (--resolve); the console must answer it with the board's state, and the token file must be
# readable by root alone.
#
#   console_token.sh SOURCE_DIR TVKSIM TVKD
set -euo pipefail

source_dir=$(readlink -f "$1") tvksim=$(readlink -f "$2") tvkd=$(readlink -f "$3")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/agents.sh"
source "$(dirname "$0")/../support/man_examples.sh"
needs "Debian's mosquitto, mosquitto-clients, curl, openssl" mosquitto mosquitto_pub curl openssl

start_broker
start_simulator "$tvksim" "$work/frames.log"
http=$(free_port)

# here LINE: the line with the test's places for /etc and the console's port.
here() {
    local line=${1//\/etc\//$work/etc/}
    echo "${line//:8080/:$http}"
}

# serve: what the unit does once told to start: the agent with its config, and the credentials
# its drop-ins load.
agent=
serve() {
    [ -z "$agent" ] || { kill "$agent"; wait "$agent" || true; }
    rm -rf "$work/credentials" && mkdir -p "$work/credentials"
    local name file
    while IFS=: read -r name file; do
        cp "$file" "$work/credentials/$name"
    done < <(sed -n 's/^LoadCredential=//p' "$work/etc/systemd/system/tvkd@hall.service.d/"*.conf)
    CREDENTIALS_DIRECTORY=$work/credentials DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/nobus \
        "$tvkd" --config "$work/etc/tvk/tvkd-hall.conf" --state-dir "$work/state" 2>"$work/tvkd.err" &
    agent=$!
    pids+=("$agent")
}

# run_recipe NAME LINES: the lines in order, in a fresh /etc.
run_recipe() {
    local name=$1 lines=$2 line asked=
    echo "== $name"
    rm -rf "$work/etc" && mkdir -p "$work/etc/tvk" "$work/etc/systemd/system"
    sed -e "s|^port *=.*|port = $sim_port|" -e "s|^broker *=.*|broker = 127.0.0.1:$broker_port|" \
        "$source_dir/desktop/tvkd.conf.example" >"$work/etc/tvk/tvkd-hall.conf"
    here "$config" >>"$work/etc/tvk/tvkd-hall.conf"
    while IFS= read -r line; do
        echo "\$ $line"
        line=$(here "$line")
        case $line in
            'systemctl edit '*)
                echo "  (skipped: the machine's services are not the test's; the drop-in it is told to make is written)"
                mkdir -p "$work/etc/systemd/system/tvkd@hall.service.d"
                printf '[Service]\n%s\n' "${line##*\] }" \
                    >"$work/etc/systemd/system/tvkd@hall.service.d/override.conf" ;;
            *systemctl*)
                echo "  (skipped: the machine's services are not the test's; the agent started as the unit starts it)"
                serve ;;
            curl*)
                [ -n "$agent" ] || serve
                local deadline=$((SECONDS + 30))
                until eval "${line/curl /curl -sf --resolve shop-board.local:$http:127.0.0.1 }" >"$work/answer"; do
                    kill -0 "$agent" 2>/dev/null || { cat "$work/tvkd.err"; fail "$name: tvkd ended"; }
                    [ $SECONDS -lt $deadline ] || { cat "$work/tvkd.err"; fail "$name: the console never answered"; }
                    sleep 0.2
                done
                grep -q '"board":"hall"' "$work/answer" || fail "$name: the console answered $(cat "$work/answer")"
                asked=yes ;;
            *) eval "$line" || fail "$name: the line ended with status $?" ;;
        esac
    done <<<"$lines"
    local token=$work/etc/tvk/tvkd-hall.http-token
    [ "$(stat -c %a "$token")" = 600 ] || fail "$name: the token file is $(stat -c %a "$token")"
    [ "$(wc -c <"$token")" -eq 33 ] || fail "$name: the token is $(cat "$token")"
    if [ -z "$asked" ]; then
        # The README asks nothing: the console must answer the token the recipe made.
        local deadline=$((SECONDS + 30))
        until curl -sf --resolve "shop-board.local:$http:127.0.0.1" \
            -H "Authorization: Bearer $(cat "$token")" "http://shop-board.local:$http/api/state" >"$work/answer"; do
            kill -0 "$agent" 2>/dev/null || { cat "$work/tvkd.err"; fail "$name: tvkd ended"; }
            [ $SECONDS -lt $deadline ] || { cat "$work/tvkd.err"; fail "$name: the console never answered"; }
            sleep 0.2
        done
    fi
    # A wrong token is refused.
    [ "$(curl -s -o /dev/null -w '%{http_code}' --resolve "shop-board.local:$http:127.0.0.1" \
        -H 'Authorization: Bearer wrong' "http://shop-board.local:$http/api/state")" = 401 ] ||
        fail "$name: the console answers a wrong token"
    kill "$agent"
    wait "$agent" || true
    agent=
}

page=$source_dir/docs/man/tvkd.8
config=$(man_recipe "$page" 'http-host = shop-board.local')
[ -n "$config" ] || fail "tvkd(8) gives no console lines"
# tvkd(8)'s token lines, the curl line's continuation joined.
man_lines=$(man_recipe "$page" 'tvkd-hall.http-token' | sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba' -e '}')
[ "$(grep -c . <<<"$man_lines")" -eq 4 ] || fail "tvkd(8)'s token lines: $man_lines"
run_recipe "tvkd(8)" "$man_lines"

# The README's token lines ("The config file and secrets"), with the console lines of its
# phones' recipe.
config=$(sed -n "/^### The console on the shop's phones\$/,/^### /p" "$source_dir/README.md" |
    sed -n '/^```$/,/^```$/p' | grep -v '^```')
readme_lines=$(awk '/^```sh$/ { inside = 1; block = ""; next }
        /^```$/ && inside { inside = 0; if (index(block, "openssl rand")) printf "%s", block; next }
        inside { block = block $0 "\n" }' "$source_dir/README.md" |
    sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba' -e '}' | sed 's/  *#.*//')
grep -q 'openssl rand' <<<"$readme_lines" || fail "the README's token lines: $readme_lines"
run_recipe "README" "$readme_lines"
echo "the console's token recipes of tvkd(8) and the README run as written"
