#!/usr/bin/env bash
# The README's "The console on the shop's phones": its config lines, as written, added to the
# packaged example config (the port the test's simulator, 8080 a free port), the token handed over
# as a credential, as the unit's LoadCredential does. A request for the named host, as a phone
# sends it, must reach the console, and so must one for the machine's own name; the agent must
# say where the console is without naming 0.0.0.0.
#
#   console_on_phones.sh SOURCE_DIR TVKSIM TVKD
set -euo pipefail

source_dir=$1 tvksim=$2 tvkd=$3
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"
source "$(dirname "$0")/../support/broker.sh"
needs "Debian's mosquitto, mosquitto-clients, curl, python3" mosquitto mosquitto_pub curl python3

# The recipe's config lines, as the README gives them.
sed -n "/^### The console on the shop's phones\$/,/^### /p" "$source_dir/README.md" |
    sed -n '/^```$/,/^```$/p' | grep -v '^```' >"$work/lines"
grep -q '^http = 0.0.0.0:8080$' "$work/lines" || fail "the recipe's console is not on every address: $(cat "$work/lines")"
host=$(sed -n 's/^http-host = //p' "$work/lines")
[ -n "$host" ] || fail "the recipe names no host"

start_broker
http=$(free_port)
start_simulator "$tvksim" "$work/frames.log"

conf=$work/tvkd-hall.conf
sed -e "s|^port *=.*|port = $sim_port|" -e "s|^broker *=.*|broker = 127.0.0.1:$broker_port|" \
    "$source_dir/desktop/tvkd.conf.example" >"$conf"
sed "s|:8080\$|:$http|" "$work/lines" >>"$conf"
mkdir -p "$work/credentials"
echo 't0ken-of-the-shop' >"$work/credentials/http-token"
CREDENTIALS_DIRECTORY=$work/credentials DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/nobus \
    "$tvkd" --config "$conf" --state-dir "$work/state" 2>"$work/tvkd.err" &
pids+=($!)
agent=${pids[-1]}

asked() {  # asked HOST: the status of /api/state asked for HOST:PORT, with the token
    curl -s -o /dev/null -w '%{http_code}' -H "Host: $1:$http" \
        -H 'Authorization: Bearer t0ken-of-the-shop' "http://127.0.0.1:$http/api/state" || true
}
deadline=$((SECONDS + 30))
until [ "$(asked "$host")" = 200 ]; do
    kill -0 "$agent" 2>/dev/null || { cat "$work/tvkd.err"; fail "tvkd ended"; }
    [ $SECONDS -lt $deadline ] || { cat "$work/tvkd.err"; fail "$host:$http never opened the console: $(asked "$host")"; }
    sleep 0.2
done
own=$(hostname | tr '[:upper:]' '[:lower:]')
[ "$(asked "$own")" = 200 ] || fail "the machine's own name $own does not open the console"
[ "$(asked "$own.local")" = 200 ] || fail "$own.local does not open the console"
[ "$(asked elsewhere.example)" = 421 ] || fail "any other name opens the console too"
grep -q "console at http://$own:$http/" "$work/tvkd.err" || fail "the agent gives another address: $(cat "$work/tvkd.err")"
! grep -q '0\.0\.0\.0' "$work/tvkd.err" || fail "the agent names 0.0.0.0: $(cat "$work/tvkd.err")"
echo "the phones' console recipe runs as written: $host, $own and $own.local open it"
