#!/usr/bin/env bash
# Fuzzes the BDF reader (core/src/bdf.cpp) with libFuzzer for SECONDS (60 by default), like a
# benchmark: it is no part of the tests. Needs clang++ (`./run fuzz` installs it).
#
#   tools/fuzz_bdf.sh [SECONDS]
#
# Works in build-fuzz/ (TVK_FUZZ_DIR): the grown corpus stays in corpus/ for the next run, and
# an input that crashes the reader is written to findings/; the exit status is then non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${TVK_FUZZ_DIR:-$root/build-fuzz}

if ! command -v clang++ >/dev/null; then
    echo "fuzz_bdf.sh: clang++ is needed (./run fuzz installs it)" >&2
    exit 2
fi
mkdir -p "$work/corpus" "$work/findings"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/core/include" "$root/tools/fuzz/bdf_fuzzer.cpp" "$root/core/src/bdf.cpp" \
    -o "$work/bdf_fuzzer"
cp "$root"/tests/data/*.bdf "$root"/tests/data/malformed/*.bdf "$work/corpus/"

"$work/bdf_fuzzer" "$work/corpus" -dict="$root/tools/fuzz/bdf.dict" -max_len=16384 \
    -max_total_time="$seconds" -artifact_prefix="$work/findings/" -print_final_stats=1
