#!/usr/bin/env bash
# The fuzz targets, each for a bounded time: the number conversions against
# the C library, the checks of the command line on arbitrary texts, and the
# result files' number formatting against the C library's "%g". Any
# crash, sanitizer report or disagreement fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
    bash scripts/install-dependencies.sh clang libclang-rt-14-dev
fi

seconds=${FUZZ_SECONDS:-45}
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j2

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in conversion argument number_text; do
    case $target in
        conversion) corpus=fuzz/corpus/conversion ;;
        argument) corpus=fuzz/corpus/arguments ;;
        number_text) corpus=fuzz/corpus/numbers ;;
    esac
    # New inputs go to a scratch copy, so the corpus in the repository stays short.
    work=build/fuzz/corpus-$target
    rm -rf "$work" build/fuzz/findings-$target
    mkdir -p "$work" build/fuzz/findings-$target
    cp "$corpus"/* "$work"/
    echo "--- ${target}_fuzzer for $seconds s"
    build/fuzz/${target}_fuzzer -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix=build/fuzz/findings-$target/ -print_final_stats=1 "$work"
done
