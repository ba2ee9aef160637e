#!/usr/bin/env bash
# Makes each allocation of at least 4 KiB of one run fail in turn (through
# the preloaded FailingAllocator) and checks that every such run ends in
# order: status 1 with a one-line message and no result file, or (where the
# program can do without what it asked for) status 0 with the same files as
# a run without failures. A signal, an abort or any other status fails.
#   check-allocation-failures.sh SHIM PROGRAM OUTPUT-SUFFIX ARGUMENT...
# OUTPUT-SUFFIX is the last argument of the program, under a fresh folder.
set -u
shim=$1 program=$2 suffix=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_program() {
    local folder=$1 failAt=$2
    mkdir -p "$folder/out"
    env LD_PRELOAD="$shim" VIALPOLICY_FAIL_ALLOCATION="$failAt" VIALPOLICY_COUNT_ALLOCATIONS="$folder.count" \
        "$program" "${arguments[@]}" "$folder/out/$suffix" >"$folder.console" 2>"$folder.err" </dev/null
}
arguments=("$@")

run_program "$work/whole" 0
status=$?
if [ $status -ne 0 ] || [ ! -s "$work/whole.count" ]; then
    echo "the run without failures ended with status $status:"; cat "$work/whole.err"; exit 1
fi
total=$(cat "$work/whole.count")
echo "$total allocations of 4 KiB or more in a whole run of $(basename "$program")"
[ "$total" -ge 1 ] || { echo "no allocation to fail: is the shim preloaded?"; exit 1; }

faults=0 failed=0 succeeded=0
for ((k = 1; k <= total; ++k)); do
    folder="$work/k$k"
    run_program "$folder" "$k"
    status=$?
    # The message lines: the report's progress line, shown on standard error
    # when standard output is no terminal, begins with a carriage return.
    lines=$(grep -cv $'^\r' "$folder.err")
    files=$(find "$folder/out" -mindepth 1 | wc -l)
    if [ $status -eq 1 ] && [ "$lines" -eq 1 ] && [ "$files" -eq 0 ]; then
        failed=$((failed + 1))
    elif [ $status -eq 0 ] && diff -r "$work/whole/out" "$folder/out" >/dev/null; then
        succeeded=$((succeeded + 1))
    else
        faults=$((faults + 1))
        echo "allocation $k failing: status $status, $lines message lines, $files files left:"
        head -3 "$folder.err"
    fi
    rm -rf "$folder" "$folder".*
done
echo "$failed runs stopped in order, $succeeded went on without the allocation, $faults faults"
[ $faults -eq 0 ]
