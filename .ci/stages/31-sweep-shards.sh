#!/usr/bin/env bash
# A sweep cut into shards that GNU parallel runs side by side, merged back,
# must give byte for byte the table of one unsharded run.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh parallel
# The CI build, or another build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
cmake --build "$build" --target vialpolicy-sweep
sweep=$(realpath "$build/vialpolicy-sweep")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One clinic's choices: vial sizes and stocks against demand, 30 scenarios.
{
    echo "sessions,demand,vials,vial_size,slots,opening_slots"
    for size in 1 2 5 10 20; do
        for demand in 40 80 120; do
            for doses in 100 200; do
                echo "10,$demand,$((doses / size)),$size,16,2"
            done
        done
    done
} > grid.csv

# The table without the rules' columns and the table with them (--rules),
# each sharded and merged back.
shards=4
for rules in "" --rules; do
    "$sweep" grid.csv whole.csv --jobs 2 $rules 2> whole.log
    parallel --will-cite --halt now,fail=1 --jobs 2 \
        "$sweep" grid.csv shard-{}.csv --jobs 1 --shard {}/$shards $rules "2>" shard-{}.log ::: $(seq 0 $((shards - 1)))
    "$sweep" --merge merged.csv $(seq -f "shard-%g.csv" 0 $((shards - 1)))
    cmp whole.csv merged.csv
    # The rules' columns come with --rules and only with it.
    columns=$(head -1 whole.csv)
    if [[ -n $rules && $columns != *,best_last_slot,* ]] || [[ -z $rules && $columns == *best_last_slot* ]]; then
        echo "the table${rules:+ with $rules} has the wrong columns: $columns" >&2
        exit 1
    fi
    echo "$(($(wc -l < whole.csv) - 1)) scenarios${rules:+ with $rules}: $shards shards run with GNU parallel and merged equal the unsharded table"
done
