#!/usr/bin/env bash
# The calculator against checksums computed outside the project: for each
# clinic of the list, the sha256 of its console output followed by its five
# result files. usage: check-golden-outputs.sh PROGRAM LIST WHICH [OPTION]...
# WHICH is "all", or "one-dose" for the clinics whose vials hold one dose
# (which no option that keeps opened vials can change). Exits 77 (skipped)
# when the list is not there.
set -euo pipefail
program=$1 list=$2 which=$3
shift 3
[[ -r $list ]] || { echo "no list at $list"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0 failed=0
while read -r T L D V N M expected; do
    [[ -z $T || $T == \#* ]] && continue
    [[ $which == one-dose && $V != 1 ]] && continue
    rm -f "$work"/*
    console=$("$program" "$T" "$L" "$D" "$V" "$N" "$M" "$work/" "$@")
    actual=$({
        printf '%s' "$console"
        cat "$work/OptimalClose.CSV" "$work/ExpectedVaccinations.CSV" "$work/GreedyExpectedVaccinations.CSV" \
            "$work/ExpectedOpen.CSV" "$work/GreedyExpectedOpen.CSV"
    } | sha256sum | cut -d' ' -f1)
    checked=$((checked + 1))
    if [[ $actual != "$expected" ]]; then
        echo "differs: $T $L $D $V $N $M $*"
        failed=$((failed + 1))
    fi
done <"$list"
echo "$checked clinics, $failed differ"
((checked > 0 && failed == 0))
