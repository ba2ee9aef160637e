#!/usr/bin/env bash
# Every fuzz target of fuzz/, each for a bounded time (today: the number
# conversions against the C library, the checks of the command line on
# arbitrary texts, the grid reader against an oracle and its own writer, and
# the result files' number formatting against the C library's "%g"). Any
# crash, sanitizer report or disagreement fails the stage. They are built by
# the project's fuzz preset (clang++ with libFuzzer) in build/fuzz, and run
# two at a time, one a core.
set -euo pipefail
cd "$(dirname "$0")/../.."

# libFuzzer's runtime ships apart from clang in Debian (libclang-rt-MAJOR-dev):
# whatever clang++ is installed, its own runtime must link a trivial target.
links_fuzzer() {
    local probe
    probe=$(mktemp -d)
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
    local status=$?
    rm -rf "$probe"
    return $status
}
if ! command -v clang++ >/dev/null; then
    bash scripts/install-dependencies.sh clang
fi
if ! links_fuzzer; then
    major=$(clang++ -dumpversion | cut -d. -f1)
    bash scripts/install-dependencies.sh "libclang-rt-$major-dev"
    links_fuzzer || { echo "clang++ $(clang++ -dumpversion) cannot link libFuzzer" >&2; exit 1; }
fi

seconds=${FUZZ_SECONDS:-45}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every fuzz target the preset builds, NAME_fuzzer, starting from the corpus
# fuzz/corpus/NAME when there is one, each for the same time; two run side
# by side, one a core. Each one's output goes to its own log, shown when it
# ends, and any one failing fails the stage.
fuzz_one() {
    local fuzzer=$1 target work
    target=$(basename "$fuzzer" _fuzzer)
    # New inputs go to a scratch copy, so the corpus in the repository stays short.
    work=build/fuzz/corpus-$target
    rm -rf "$work" build/fuzz/findings-$target
    mkdir -p "$work" build/fuzz/findings-$target
    if [[ -d fuzz/corpus/$target ]]; then
        cp fuzz/corpus/"$target"/* "$work"/
    fi
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix=build/fuzz/findings-$target/ -print_final_stats=1 "$work" >"build/fuzz/$target.log" 2>&1
}
fuzzers=(build/fuzz/fuzz/*_fuzzer)
failed=0
for ((i = 0; i < ${#fuzzers[@]}; i += 2)); do
    pids=()
    for fuzzer in "${fuzzers[@]:i:2}"; do
        echo "--- $(basename "$fuzzer") for $seconds s"
        fuzz_one "$fuzzer" &
        pids+=($!)
    done
    for k in "${!pids[@]}"; do
        fuzzer=${fuzzers[i + k]}
        status=0
        wait "${pids[k]}" || status=$?
        echo "--- $(basename "$fuzzer"): exit status $status"
        tail -n 40 "build/fuzz/$(basename "$fuzzer" _fuzzer).log"
        if ((status != 0)); then
            failed=1
        fi
    done
done
if ((failed)); then
    echo "a fuzz target failed; its findings are in build/fuzz/findings-*" >&2
    exit 1
fi
