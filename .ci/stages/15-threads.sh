#!/usr/bin/env bash
# Sessions evaluated side by side, under ThreadSanitizer: the calculator
# built for it runs several clinics with two, three and four workers (and
# all of the machine's), must report no data race, and must write the same
# bytes as the release build with one worker.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/threads
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIALPOLICY_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target vialpolicy
# The reference: the CI build, or another build folder named in VIALPOLICY_BUILD.
release=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $release/CMakeCache.txt ]]; then
    cmake --preset ci >/dev/null
fi
cmake --build "$release" --target vialpolicy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TSAN_OPTIONS=halt_on_error=1:exitcode=66
# A run takes only the workers its work gains from: the small clinics check
# that the bytes hold whatever the count asked for, the larger ones
# (several workers each) look for races between the workers.
runs=("20 200 30 10 12 2" "52 2000 150 20 96 10" "30 0 0 10 12 2" "7 40 25 3 8 0" "1 5 9 2 10 10"
      "60 2000 300 10 60 6" "48 1500 500 8 50 4")
for run in "${runs[@]}"; do
    VIALPOLICY_THREADS=1 "$release/vialpolicy" $run "$work/one-" >"$work/one.console"
    for workers in 2 3 4 "$(nproc)"; do
        VIALPOLICY_THREADS=$workers "$build/vialpolicy" $run "$work/many-" >"$work/many.console"
        for file in one.console OptimalClose.CSV ExpectedVaccinations.CSV GreedyExpectedVaccinations.CSV \
                    ExpectedOpen.CSV GreedyExpectedOpen.CSV; do
            if [[ $file == one.console ]]; then other=many.console; else other=many-$file; file=one-$file; fi
            cmp "$work/$file" "$work/$other"
        done
    done
    echo "$run: the same bytes with 1 to 4 and $(nproc) workers"
done
