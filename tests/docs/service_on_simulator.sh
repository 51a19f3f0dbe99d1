#!/usr/bin/env bash
# The README's recipe for trying the service on the simulator, run as written as root, with the
# agent run as the unit runs it: as a user of its own (nobody here) in the dialout group. Before
# the recipe hands the pseudo-terminal over, the agent must say whose it is and why it may not
# open it; after it, with the config the recipe edits, the board must take the agent's frames.
# The link goes in the test's own folder rather than /run, so that runs side by side do not meet.
#
#   service_on_simulator.sh SOURCE_DIR TVKSIM TVKD
set -euo pipefail

source_dir=$1 tvksim=$2 tvkd=$3
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/broker.sh"
[ "$(id -u)" = 0 ] || { echo "SKIP: the recipe hands a terminal over, which needs root"; exit 77; }
needs "Debian's mosquitto, mosquitto-clients, util-linux, python3" mosquitto mosquitto_pub mosquitto_sub setpriv python3
getent group dialout >/dev/null && id nobody >/dev/null 2>&1 ||
    { echo "SKIP: no dialout group or nobody user here"; exit 77; }

# The recipe's lines, as the README gives them.
sed -n '/^\*\*Trying the service on the simulator\.\*\*/,/^```$/p' "$source_dir/README.md" |
    sed -n '/^```sh$/,/^```$/p' | grep -vE '^```' >"$work/recipe"
grep -q '^tvksim --link /run/' "$work/recipe" || fail "the recipe starts no linked simulator: $(cat "$work/recipe")"
grep -q '^systemctl restart tvkd@hall' "$work/recipe" || fail "the recipe restarts no service"
chmod 0755 "$work"
link=$work/tarvik-sim
conf=$work/tvkd-hall.conf
install -m 0644 "$source_dir/desktop/tvkd.conf.example" "$conf"
mkdir -p "$work/state" && chown nobody "$work/state"

start_broker

# The agent as the unit runs it; its config's broker and state folder are the test's own.
agent=
start_agent() {
    setpriv --reuid=nobody --regid="$(id -gn nobody)" --groups=dialout \
        "$tvkd" --broker "127.0.0.1:$broker_port" --state-dir "$work/state" "$@" 2>>"$work/tvkd.err" &
    agent=$!
    pids+=("$agent")
}
state_says() {
    local text=$1 deadline=$((SECONDS + 30))
    until mosquitto_sub -p "$broker_port" -t tarvik/hall/state -C 1 -W 2 2>/dev/null | grep -qF -- "$text"; do
        kill -0 "$agent" 2>/dev/null || { cat "$work/tvkd.err"; fail "tvkd ended"; }
        [ $SECONDS -lt $deadline ] || { cat "$work/tvkd.err"; fail "the state never said: $text"; }
    done
}

while IFS= read -r line; do
    line=${line//\/run\/tarvik-sim/$link}
    line=${line//\/etc\/tvk\/tvkd-hall.conf/$conf}
    echo "\$ $line"
    case $line in
        tvksim*)
            "$tvksim" --headless --log "$work/frames.log" --link "$link" >"$work/sim.out" 2>&1 &
            pids+=($!)
            until [ -L "$link" ]; do kill -0 "${pids[-1]}" || fail "tvksim ended"; sleep 0.1; done
            # What the service meets without the recipe's next line.
            start_agent --config "$conf" --port "$link"
            state_says "no permission to open the port: $(readlink -f "$link") belongs to root"
            state_says "in the groups $(id -gn nobody), dialout: only root may read and write it"
            kill "$agent"
            wait "$agent" || true
            ;;
        systemctl*)
            start_agent --config "$conf"
            state_says '"port":"open"'
            ;;
        *) eval "$line" ;;
    esac
done <"$work/recipe"
grep -q "^port = $link\$" "$conf" || fail "the config names no simulator: $(grep port "$conf")"
deadline=$((SECONDS + 30))
until [ -s "$work/frames.log" ]; do
    [ $SECONDS -lt $deadline ] || { cat "$work/tvkd.err"; fail "the simulator got no frame from the agent"; }
    sleep 0.1
done
echo "the service recipe runs as written: refused with its reason, then the board plays"
