# Sourced by the test scripts after scratch.sh and a fail() of their own.
#
# start_simulator TVKSIM LOG: starts that simulator without a display, writing every frame it
# receives to LOG, and sets sim_port to the pseudo-terminal it prints. It waits for the port as
# long as the simulator runs, so a slow machine is no failure; one that ends first is.
start_simulator() {
    # Emptied first: a check of the last run's output could come before the new one starts.
    : >"$work/sim.out"
    "$1" --headless --log "$2" >"$work/sim.out" 2>"$work/sim.err" &
    local pid=$!
    pids+=("$pid")
    until [ -s "$work/sim.out" ]; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/sim.err"; fail "tvksim ended before it printed a port"; }
        sleep 0.1
    done
    sim_port=$(head -1 "$work/sim.out")
    [ -n "$sim_port" ] || fail "tvksim printed no port"
}

# lit_frames LOG: how many frames of a simulator's LOG have a lit light.
lit_frames() {
    awk '{ if ($2 !~ /^0+$/) n++ } END { print n + 0 }' "$1"
}
