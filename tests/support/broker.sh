# Sourced by the test scripts after scratch.sh and a fail() of their own.
#
# free_port: a free loopback port.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_broker: starts a Mosquitto of the script's own on a free loopback port, run as this
# user, and sets broker_port to it once the broker takes messages.
start_broker() {
    broker_port=$(free_port)
    printf 'allow_anonymous true\nuser %s\nlistener %s 127.0.0.1\n' "$(id -un)" "$broker_port" \
        >"$work/mosquitto.conf"
    local mosquitto
    mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
    "$mosquitto" -c "$work/mosquitto.conf" 2>"$work/mosquitto.err" &
    local pid=$!
    pids+=("$pid")
    until mosquitto_pub -p "$broker_port" -t probe -n 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/mosquitto.err"; fail "mosquitto did not start"; }
        sleep 0.1
    done
}
