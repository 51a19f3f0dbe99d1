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

# fail MESSAGE: ends the script as failed, saying why.
fail() { echo "FAIL: $*"; exit 1; }

# needs "WHERE THEY COME FROM" TOOL...: ends the script as skipped (77), saying so, when a tool
# is neither on the PATH nor in /usr/sbin.
needs() {
    local from=$1
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
            { echo "SKIP: no $tool here ($from)"; exit 77; }
    done
}
