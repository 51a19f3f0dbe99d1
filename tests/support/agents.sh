# Sourced by the test scripts after scratch.sh and a fail() of their own; brings the simulator's
# and the broker's helpers with it. start_broker comes before start_agents.
source "$(dirname "${BASH_SOURCE[0]}")/simulator.sh"
source "$(dirname "${BASH_SOURCE[0]}")/broker.sh"
#
# start_agents TVKD GROUP BOARD...: a built agent for each board, on a simulator of its own (the
# frames logged in $work/BOARD.frames), all in GROUP, on the test's broker; their pids in
# $agents. Each agent's standard error goes to $work/BOARD.err.
start_agents() {
    local tvkd=$1 group=$2 board
    shift 2
    agents=()
    for board in "$@"; do
        start_simulator "$tvksim" "$work/$board.frames"
        "$tvkd" --port "$sim_port" --board "$board" --group "$group" \
            --broker "127.0.0.1:$broker_port" --state-dir "$work/$board.state" 2>"$work/$board.err" &
        pids+=($!)
        agents+=($!)
    done
}

# retained TOPIC: the message the broker keeps on TOPIC, if it keeps one within 2 s.
retained() { mosquitto_sub -p "$broker_port" -t "$1" -C 1 -W 2 2>/dev/null || true; }

# holds TOPIC TEXT: waits (30 s at most) for the message the broker keeps on TOPIC to contain
# TEXT, failing when an agent ends first.
holds() {
    local topic=$1 text=$2 deadline=$((SECONDS + 30)) agent
    until retained "$topic" | grep -qF -- "$text"; do
        for agent in "${agents[@]}"; do
            kill -0 "$agent" 2>/dev/null || { cat "$work"/*.err; fail "a tvkd ended"; }
        done
        [ $SECONDS -lt $deadline ] || fail "$topic never held $text; it holds: $(retained "$topic")"
    done
}

# hold "BOARD..." TEXT: waits for each board's state to contain TEXT, as holds does.
hold() {
    local board
    for board in $1; do holds "tarvik/$board/state" "$2"; done
}
