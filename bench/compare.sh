#!/usr/bin/env bash
# The program's own evaluation against the term-by-term reference, side by
# side in one run, on three scenarios:
#   S1  20 400 60 10 40 4        a month of sessions at a small clinic
#   S2  52 2000 150 20 96 10     a year of weekly sessions
#   S3  20 3000 200 10 200 20    a busy clinic; the reference runs two
#                                sessions of it and the ratio is per session
# Times come from Google Benchmark (bench/EvaluationBenchmark.cpp), in
# process; peak memory from /usr/bin/time around one evaluation each.
#
#   bench/compare.sh [BUILD_DIR]      (default: build/release, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [[ ! -x $build/bench/vialpolicy-benchmark || ! -x $build/bench/vialpolicy-evaluate ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target vialpolicy-benchmark vialpolicy-evaluate >/dev/null
    build=build/release
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/vialpolicy-benchmark" --benchmark_format=json --benchmark_out="$work/times.json" \
    --benchmark_out_format=json >/dev/null

peakKiB() { /usr/bin/time -f %M "$build/bench/vialpolicy-evaluate" "$@" 2>&1 >/dev/null | tail -1; }
for line in "S1 fast 20 400 60 10 40 4" "S1 reference 20 400 60 10 40 4" \
            "S2 fast 52 2000 150 20 96 10" "S2 reference 52 2000 150 20 96 10" \
            "S3 fast 20 3000 200 10 200 20" "S3 reference 2 300 200 10 200 20"; do
    set -- $line
    echo "$1 $2 $(peakKiB "${@:2}")" >>"$work/peaks.txt"
done

python3 - "$work/times.json" "$work/peaks.txt" <<'PY'
import json, sys
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    scenario, method = b["name"].split("/")[:2]
    times[(scenario, method)] = (b["real_time"], b["sessions"])  # milliseconds, sessions evaluated
peaks = {}
for line in open(sys.argv[2]):
    scenario, method, kib = line.split()
    peaks[(scenario, method)] = int(kib) / 1024
tables = {"S1": (20, 60, 40, 4), "S2": (52, 150, 96, 10), "S3": (20, 200, 200, 20)}
print(f"{'':4} {'fast ms':>10} {'reference ms':>13} {'ratio':>9} {'fast peak MB':>13} "
      f"{'ref. peak MB':>13} {'tables MB':>10}")
for s in ("S1", "S2", "S3"):
    (fast, fast_sessions), (ref, ref_sessions) = times[(s, "fast")], times[(s, "reference")]
    ratio = (ref / ref_sessions) / (fast / fast_sessions)
    T, D, N, M = tables[s]
    size = (8 * (T + 2) * (D + 1) * (10 * (N + 2) + 4 * (N - M + 1)) + 4 * (T + 2) * (D + 1)) / 2**20
    note = " (reference: 2 sessions; ratio per session)" if ref_sessions != fast_sessions else ""
    print(f"{s:4} {fast:10.2f} {ref:13.1f} {ratio:8.0f}x {peaks[(s, 'fast')]:13.1f} "
          f"{peaks[(s, 'reference')]:13.1f} {size:10.1f}{note}")
PY
