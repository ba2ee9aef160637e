#!/usr/bin/env bash
# Times the program's own evaluation against the term-by-term reference on
# three scenarios, side by side in one run, and reports the ratio of their
# mean times (hyperfine) and the peak memory of each (/usr/bin/time).
#
#   bench/compare.sh [BUILD_DIR]      (default: build/release)
#
# S3's reference runs a horizon of two sessions (the same demand per
# session); its ratio is per session.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
driver=$build/bench/vialpolicy-evaluate
if [[ ! -x $driver ]]; then
    cmake --preset release >/dev/null && cmake --build --preset release --target vialpolicy-evaluate >/dev/null
    build=build/release
    driver=$build/bench/vialpolicy-evaluate
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed: apt-get install hyperfine" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

#        name  fast arguments            reference arguments        runs
scenarios=("S1|20 400 60 10 40 4|20 400 60 10 40 4|10"
           "S2|52 2000 150 20 96 10|52 2000 150 20 96 10|3"
           "S3|20 3000 200 10 200 20|2 300 200 10 200 20|2")

peakKiB() { /usr/bin/time -f %M "$driver" "$@" 2>&1 >/dev/null | tail -1; }

printf '%-4s %-24s %12s %12s %10s %12s %12s %12s\n' scenario arguments "fast (s)" "reference (s)" ratio \
    "fast peak MB" "ref. peak MB" "tables MB"
for line in "${scenarios[@]}"; do
    IFS='|' read -r name fast reference runs <<<"$line"
    hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/$name.json" \
        "$driver fast $fast" "$driver reference $reference" >/dev/null
    fastPeak=$(peakKiB fast $fast)
    referencePeak=$(peakKiB reference $reference)
    python3 - "$work/$name.json" "$name" "$fast" "$reference" "$fastPeak" "$referencePeak" <<'PY'
import json, sys
results, name, fast, reference, fast_peak, ref_peak = sys.argv[1:]
means = [r["mean"] for r in json.load(open(results))["results"]]
fast_sessions, ref_sessions = int(fast.split()[0]), int(reference.split()[0])
# Per session when the reference ran a shorter horizon.
ratio = (means[1] / ref_sessions) / (means[0] / fast_sessions)
T, L, D, V, N, M = (float(x) for x in fast.split())
tables = 8 * (T + 2) * (D + 1) * (10 * (N + 2) + 4 * (N - M + 1)) + 4 * (T + 2) * (D + 1)
print(f"{name:<4} {fast:<24} {means[0]:12.4f} {means[1]:12.4f} {ratio:9.1f}x "
      f"{int(fast_peak) / 1024:12.1f} {int(ref_peak) / 1024:12.1f} {tables / 2**20:12.1f}")
PY
done
