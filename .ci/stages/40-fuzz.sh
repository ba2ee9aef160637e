#!/usr/bin/env bash
# Every fuzz target of fuzz/, each for a bounded time (today: the number
# conversions against the C library, the checks of the command line on
# arbitrary texts, the grid reader against an oracle and its own writer, and
# the result files' number formatting against the C library's "%g"). Any
# crash, sanitizer report or disagreement fails the stage. They are built by
# the project's fuzz preset (clang++ with libFuzzer), which is the sanitize
# build (build/sanitize): after the sanitizer stage nothing is left to build.
# They run two at a time, one a core.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh fuzzer

seconds=${FUZZ_SECONDS:-45}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
# The targets' folder in that build, where their scratch corpora, findings
# and logs go too.
folder=build/sanitize/fuzz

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
    work=$folder/corpus-$target
    rm -rf "$work" "$folder/findings-$target"
    mkdir -p "$work" "$folder/findings-$target"
    if [[ -d fuzz/corpus/$target ]]; then
        cp fuzz/corpus/"$target"/* "$work"/
    fi
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$folder/findings-$target/" -print_final_stats=1 "$work" >"$folder/$target.log" 2>&1
}
fuzzers=("$folder"/*_fuzzer)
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
        tail -n 40 "$folder/$(basename "$fuzzer" _fuzzer).log"
        if ((status != 0)); then
            failed=1
        fi
    done
done
if ((failed)); then
    echo "a fuzz target failed; its findings are in $folder/findings-*" >&2
    exit 1
fi
