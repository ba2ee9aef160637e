#!/usr/bin/env bash
# Runs a program under a band of address-space limits (ulimit -v) around the
# least it can start with, and checks that every run ends in order: a result,
# a refusal, a one-line shortage (status 1), or the loader's own failure to
# start it (status 127). A signal or an abort (status 128 and up) fails.
#   check-address-space-limits.sh FROM-KIB TO-KIB STEP-KIB PROGRAM ARGUMENT...
# The last argument is a prefix under a fresh folder.
set -u
from=$1 to=$2 step=$3 program=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0 runs=0
for ((limit = from; limit <= to; limit += step)); do
    rm -rf "$work/out" && mkdir "$work/out"
    (ulimit -v "$limit" && exec "$program" "$@" "$work/out/run-") >/dev/null 2>"$work/err" </dev/null
    status=$?
    runs=$((runs + 1))
    if [ $status -ge 128 ] || { [ $status -eq 1 ] && [ "$(grep -cv $'^\r' "$work/err")" -ne 1 ]; }; then
        faults=$((faults + 1))
        echo "ulimit -v $limit: status $status:"; head -3 "$work/err"
    fi
done
echo "$runs limits from $from to $to KiB, $faults ending out of order"
[ $faults -eq 0 ]
