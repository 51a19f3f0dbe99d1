# Sourced by the test scripts: a scratch folder in $work and a list of background processes in
# $pids, both cleaned up when the script exits, however it exits.
work=$(mktemp -d)
pids=()
cleanup_scratch() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup_scratch EXIT
