#!/usr/bin/env bash
# Fuzzes the readers of what comes from outside with libFuzzer, like a benchmark: it is no part
# of the tests. Needs clang++ (`./run fuzz` installs it). Each target runs for SECONDS (60 by
# default), one after another, at nice 10:
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#
#   bdf     the BDF font reader (core/src/bdf.cpp)
#   show    the show reader, tvk::show::ParseShow (show/src/show_file.cpp)
#   order   the agent's order reader, tvk::OrderReader::Read for every kind (agent/src/orders.cpp)
#
# Works in build-fuzz/ (TVK_FUZZ_DIR): each target's grown corpus stays in corpus/TARGET/ for the
# next run, seeded from tests/data and tools/fuzz/seeds, and an input that breaks a reader is
# written to findings/ as TARGET-crash-..., -timeout-... or -oom-...; the exit status is then
# non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bdf show order)
work=${TVK_FUZZ_DIR:-$root/build-fuzz}

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is needed (./run fuzz installs it)" >&2
    exit 2
fi

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
core=("$root"/core/src/{bdf,files,data_files,render,typeset,fonts,encoding}.cpp)
show=("$root"/show/src/{show_file,json_read,show}.cpp)
includes=(-I"$root/core/include" -I"$root/show/include" -I"$root/tools/fuzz")

# Builds TARGET's fuzzer and fills its corpus with the seeds; sets dict and max_len.
prepare() {
    local target=$1 corpus=$work/corpus/$1
    mkdir -p "$corpus"
    case "$target" in
        bdf)
            nice -n 10 clang++ "${flags[@]}" -I"$root/core/include" \
                "$root/tools/fuzz/bdf_fuzzer.cpp" "$root/core/src/bdf.cpp" -o "$work/bdf_fuzzer"
            cp "$root"/tests/data/*.bdf "$root"/tests/data/malformed/*.bdf "$corpus/"
            dict=$root/tools/fuzz/bdf.dict max_len=16384
            ;;
        show)
            nice -n 10 clang++ "${flags[@]}" "${includes[@]}" \
                "$root/tools/fuzz/show_fuzzer.cpp" "${show[@]}" "${core[@]}" -o "$work/show_fuzzer"
            cp "$root"/tests/data/shows/*.json "$corpus/"
            dict=$root/tools/fuzz/json.dict max_len=16384
            ;;
        order)
            nice -n 10 clang++ "${flags[@]}" "${includes[@]}" -I"$root/agent/include" \
                -DTVK_FUZZ_FONT="\"$root/fonts/chartable.tvk\"" \
                "$root/tools/fuzz/order_fuzzer.cpp" "$root/agent/src/orders.cpp" "${show[@]}" \
                "${core[@]}" -o "$work/order_fuzzer"
            cp "$root"/tools/fuzz/seeds/orders/* "$corpus/"
            # Shows as orders: "0" picks the show kind.
            for seed in "$root"/tests/data/shows/*.json; do
                { printf 0; cat "$seed"; } >"$corpus/show-$(basename "$seed")"
            done
            dict=$root/tools/fuzz/json.dict max_len=16384
            ;;
        *)
            echo "fuzz.sh: no target $target (bdf, show or order)" >&2
            exit 2
            ;;
    esac
}

mkdir -p "$work/findings"
failed=()
for target in "${targets[@]}"; do
    prepare "$target"
    # A folder of its own to run in, with the glyph table a show finds there and a picture
    # that "logo.tvk" names; nothing is written in it.
    run=$work/run/$target
    mkdir -p "$run"
    cp "$root/fonts/chartable.tvk" "$run/"
    printf '\xff\x81\xff' >"$run/logo.tvk"
    echo "== $target: $seconds s"
    if ! (cd "$run" && nice -n 10 "$work/${target}_fuzzer" "$work/corpus/$target" \
        -dict="$dict" -max_len="$max_len" -timeout=10 -max_total_time="$seconds" \
        -artifact_prefix="$work/findings/$target-" -print_final_stats=1); then
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings for: ${failed[*]} (in $work/findings)" >&2
    exit 1
fi
