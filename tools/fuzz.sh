#!/usr/bin/env bash
# Fuzzes the readers of what comes from outside with libFuzzer, like a benchmark: it is no part
# of the tests. Needs clang++ (`./run fuzz` installs it). The fuzz targets are the project's own
# CMake targets (tools/fuzz/CMakeLists.txt), built with clang and TVK_FUZZ on from the very
# libraries the programs link, so that they follow every change of those.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#
#   bdf     the BDF font reader (core/src/bdf.cpp)
#   show    the show reader, tvk::show::ParseShow (show/src/show_file.cpp)
#   order   the agent's order reader, tvk::OrderReader::Read for every kind (agent/src/orders.cpp)
#   value   a live value's payload from MQTT, picked by its JSON pointer, formatted, set on the
#           board and reported in the state (show/src/live_text.cpp)
#
# Each target runs for SECONDS (60 by default) at nice 10, TVK_FUZZ_JOBS of them at once (1 by
# default). SECONDS 0 only builds the targets and runs each once over its seeds: the check that
# `./run test` makes.
#
# Works in build-fuzz/ (TVK_FUZZ_DIR): the targets are built in build/, each target's grown
# corpus stays in corpus/TARGET/ for the next run, seeded from tests/data and tools/fuzz/seeds
# (copied to seeds/TARGET/), libFuzzer's output goes to logs/TARGET.log, and an input that breaks
# a reader is written to findings/ as TARGET-crash-..., -timeout-... or -oom-...; the exit status
# is then non-zero. TVK_FUZZ_FLAGS adds libFuzzer options (such as -fork=2 -ignore_crashes=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bdf show order value)
work=${TVK_FUZZ_DIR:-$root/build-fuzz}
jobs=${TVK_FUZZ_JOBS:-1}
read -r -a extra_flags <<<"${TVK_FUZZ_FLAGS:-}"

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is needed (./run fuzz installs it)" >&2
    exit 2
fi
for target in "${targets[@]}"; do
    case "$target" in
        bdf | show | order | value) ;;
        *)
            echo "fuzz.sh: no target $target (bdf, show, order or value)" >&2
            exit 2
            ;;
    esac
done

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTVK_FUZZ=ON \
    -DTVK_BUILD_TESTS=OFF -DTVK_BUILD_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$work/build" --target tvk_fuzzers \
    --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Fills seeds/TARGET with the target's seeds; says the dictionary and the longest input.
prepare() {
    local target=$1 seeds=$work/seeds/$1
    rm -rf "$seeds"
    mkdir -p "$seeds" "$work/corpus/$target"
    case "$target" in
        bdf)
            cp "$root"/tests/data/*.bdf "$root"/tests/data/malformed/*.bdf "$seeds/"
            echo "$root/tools/fuzz/bdf.dict 16384"
            ;;
        show)
            cp "$root"/tests/data/shows/*.json "$seeds/"
            echo "$root/tools/fuzz/json.dict 16384"
            ;;
        order)
            cp "$root"/tools/fuzz/seeds/orders/* "$seeds/"
            # Shows as orders: "0" picks the show kind.
            for seed in "$root"/tests/data/shows/*.json; do
                { printf 0; cat "$seed"; } >"$seeds/show-$(basename "$seed")"
            done
            echo "$root/tools/fuzz/json.dict 16384"
            ;;
        value)
            cp "$root"/tools/fuzz/seeds/values/* "$seeds/"
            echo "$root/tools/fuzz/value.dict 65536"
            ;;
    esac
}

# Runs TARGET's fuzzer in a folder of its own, with the glyph table a show finds there and a
# picture that "logo.tvk" names (nothing is written in it); its exit status goes to
# logs/TARGET.status.
fuzz() {
    local target=$1 dict=$2 max_len=$3 run=$work/run/$1 status=0
    local corpora=("$work/corpus/$target" "$work/seeds/$target") limit=(-max_total_time="$seconds")
    if [ "$seconds" = 0 ]; then
        corpora=("$work/seeds/$target") limit=(-runs=0)
    fi
    mkdir -p "$run"
    cp "$root/fonts/chartable.tvk" "$run/"
    printf '\xff\x81\xff' >"$run/logo.tvk"
    (cd "$run" && nice -n 10 "$work/build/tools/fuzz/${target}_fuzzer" "${corpora[@]}" \
        -dict="$dict" -max_len="$max_len" -timeout=10 "${limit[@]}" \
        -artifact_prefix="$work/findings/$target-" -print_final_stats=1 "${extra_flags[@]}") \
        >"$work/logs/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/logs/$target.status"
}

mkdir -p "$work/findings" "$work/logs"
for target in "${targets[@]}"; do
    read -r dict max_len < <(prepare "$target")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    if [ "$seconds" = 0 ]; then
        echo "== $target: over its seeds"
    else
        echo "== $target: $seconds s"
    fi
    fuzz "$target" "$dict" "$max_len" &
done
wait

failed=()
for target in "${targets[@]}"; do
    log=$work/logs/$target.log
    if [ "$(cat "$work/logs/$target.status")" != 0 ]; then
        failed+=("$target")
        echo "== $target: a finding (the end of $log):"
        tail -n 40 "$log"
    else
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "== $target: no finding in ${runs:-?} runs ($log)"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings for: ${failed[*]} (in $work/findings)" >&2
    exit 1
fi
