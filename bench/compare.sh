#!/usr/bin/env bash
# The program's own evaluation against the term-by-term reference, side by
# side in one run, on four scenarios:
#   S1  20 400 60 10 40 4             a month of sessions at a small clinic
#   S2  52 2000 150 20 96 10          a year of weekly sessions
#   Y1  365 20000 3000 10 96 8        a year of daily sessions at a busy clinic
#   Y2  365 29200 4000 10 100 10      the same clinic with 4,000 vials and 100 slots
# The reference runs S1 and S2 only (Y1 would hold 11 GB of tables).
# Then the sweep against the calculator: a 20-row grid of S2-sized clinics
# with the same 3,000 doses in vials of 1 to 20 doses, as one sweep on one
# job without --rules and with it, and as 20 calculator runs one after the
# other (wall-clock seconds, one run each); a sweep row without --rules
# should cost at most 1.2 times a calculator run.
# Printed for each: the evaluation in process (Google Benchmark,
# bench/EvaluationBenchmark.cpp, one worker and two), the whole calculator
# as a process (hyperfine, when installed; its median), and the peak memory
# of one evaluation (/usr/bin/time). Where the build has the Python module,
# also the evaluation of S2 and Y1 through it (vialpolicy.evaluate, Debian's
# python3, medians), against the same evaluation in process. Then the clinic rules of S2 (the 87
# last opening slots, with their vials opened and with the vaccinations
# alone), the advice of S2 at seven true demands with the robust rule, the
# sweep against the calculator, a sweep of a million
# one-slot rows on two jobs, and the report of 100,000 sessions.
#
# Given a second build folder (of another version, for instance one checked
# out with `git worktree add`), it then times both builds' benchmarks of S2,
# Y1 and the 87 rules side by side instead: ROUNDS rounds (default 5), the
# two builds taking turns within each round so that a change in the
# machine's load falls on both, and prints the medians of the rounds, wall
# clock and processor time (the latter is steadier on a busy machine), with
# this build's figure as a share of the other's. With INSTRUCTIONS=1 it also
# counts the instructions the calculator executes on S2 and Y1 in both
# builds (valgrind), a figure the machine's load does not move.
#
#   bench/compare.sh [BUILD_DIR [BASELINE_BUILD_DIR]]   (default: build/release, built if needed)
#
# With --workers first, it prints only the table of the workers: Y1, Y1
# with --keep-open 27 and S2 as whole processes with 1, 2, 4, 8 and all the
# processors' workers (VIALPOLICY_THREADS), hyperfine medians of ROUNDS runs
# (default 5) and the peak memory (/usr/bin/time, the larger of two runs),
# each as a ratio to one worker; given a baseline build, both builds take
# turns in each hyperfine run and its figures stand beside. With
# COMPETING=1, half of the processors (the first ones) are kept busy by
# other processes meanwhile, pinned there with taskset, as other work on a
# shared machine would.
#
#   bench/compare.sh --workers [BUILD_DIR [BASELINE_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
workersOnly=0
if [[ ${1:-} == --workers ]]; then
    workersOnly=1
    shift
fi
build=${1:-build/release}
if [[ ! -x $build/bench/vialpolicy-benchmark || ! -x $build/bench/vialpolicy-evaluate || ! -x $build/vialpolicy ||
      ! -x $build/vialpolicy-sweep ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target vialpolicy vialpolicy-sweep vialpolicy-benchmark vialpolicy-evaluate \
        >/dev/null
    build=build/release
fi
work=$(mktemp -d)
burners=()
stopBurners() {
    for pid in "${burners[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    burners=()
}
trap 'stopBurners; rm -rf "$work"' EXIT

# The table of the workers.
workerTable() {
    local baseline=${1:-}
    local processors
    processors=$(nproc)
    local counts=(1 2 4 8)
    [[ $processors -gt 8 ]] && counts+=("$processors")
    if [[ ${COMPETING:-0} == 1 ]]; then
        local half=$((processors / 2))
        for ((cpu = 0; cpu < half; ++cpu)); do
            taskset -c "$cpu" sh -c 'while :; do :; done' &
            burners+=($!)
        done
        echo "competing load: $half busy processes pinned to processors 0-$((half - 1))"
    fi
    local runs=("Y1|365 20000 3000 10 96 8" "Y1 K=27|365 20000 3000 10 96 8 --keep-open 27"
                "S2|52 2000 150 20 96 10")
    for entry in "${runs[@]}"; do
        local name=${entry%%|*} run=${entry#*|}
        local words=($run)
        local model=("${words[@]:0:6}") options=("${words[@]:6}")
        for workers in "${counts[@]}"; do
            local commands=(-n "this" "$build/vialpolicy ${model[*]} $work/this- ${options[*]}")
            [[ -n $baseline ]] && commands+=(-n "baseline" "$baseline/vialpolicy ${model[*]} $work/base- ${options[*]}")
            VIALPOLICY_THREADS=$workers hyperfine -N --style none --warmup 1 --runs "${ROUNDS:-5}" \
                --export-json "$work/workers-$workers.json" "${commands[@]}" >/dev/null
            for side in this baseline; do
                local dir=$build
                [[ $side == baseline ]] && dir=$baseline
                [[ -z $dir ]] && continue
                local peak=0
                for _ in 1 2; do
                    local one
                    one=$(VIALPOLICY_THREADS=$workers peakKiB "$dir/vialpolicy" "${model[@]}" "$work/$side-" "${options[@]}")
                    [[ $one -gt $peak ]] && peak=$one
                done
                echo "$name|$workers|$side|$peak" >>"$work/workers-peaks.txt"
            done
            python3 - "$work/workers-$workers.json" "$name" "$workers" >>"$work/workers-times.txt" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{sys.argv[2]}|{sys.argv[3]}|{r['command']}|{statistics.median(r['times'])}")
PY
            # The five files and the console are the same bytes whatever the workers.
            if [[ $workers == 1 ]]; then
                for f in OptimalClose ExpectedVaccinations GreedyExpectedVaccinations ExpectedOpen GreedyExpectedOpen; do
                    cp "$work/this-$f.CSV" "$work/one-$f.CSV"
                done
            fi
            for f in OptimalClose ExpectedVaccinations GreedyExpectedVaccinations ExpectedOpen GreedyExpectedOpen; do
                cmp -s "$work/one-$f.CSV" "$work/this-$f.CSV" || echo "$name: $f.CSV differs with $workers workers"
                if [[ -n $baseline ]] && ! cmp -s "$work/this-$f.CSV" "$work/base-$f.CSV"; then
                    echo "$name: $f.CSV differs from the baseline's with $workers workers"
                fi
            done
        done
    done
    stopBurners
    python3 - "$work" "$processors" <<'PY'
import collections, sys
work, processors = sys.argv[1], sys.argv[2]
times = collections.defaultdict(dict)
for line in open(work + "/workers-times.txt"):
    name, workers, side, seconds = line.strip().split("|")
    times[(name, side)][int(workers)] = float(seconds)
peaks = collections.defaultdict(dict)
for line in open(work + "/workers-peaks.txt"):
    name, workers, side, kib = line.strip().split("|")
    peaks[(name, side)][int(workers)] = int(kib) / 1024
sides = ["this"] + (["baseline"] if any(side == "baseline" for _, side in times) else [])
print(f"whole process on {processors} processors, hyperfine medians; x: the speed-up over one worker, "
      f"memory as a multiple of one worker's")
for side in sides:
    print(f"{side}:")
    counts = sorted({w for (n, s), row in times.items() if s == side for w in row})
    print(f"  {'run':8} " + " ".join(f"{str(w) + ' worker' + ('s' if w > 1 else ''):>24}" for w in counts))
    for name in ("Y1", "Y1 K=27", "S2"):
        row, peak = times.get((name, side)), peaks.get((name, side))
        if not row:
            continue
        cells = []
        for w in counts:
            seconds, mb = row[w], peak[w]
            cells.append(f"{seconds:6.3f} s {row[1] / seconds:4.1f}x {mb:5.0f} MB {mb / peak[1]:3.1f}x")
        print(f"  {name:8} " + " ".join(f"{c:>24}" for c in cells))
if "baseline" in sides:
    print("this build's time and peak memory as a share of the baseline's:")
    for name in ("Y1", "Y1 K=27", "S2"):
        this, base = times.get((name, "this")), times.get((name, "baseline"))
        if this and base:
            print(f"  {name:8} " + " ".join(f"{w}: {this[w] / base[w]:4.2f} time {peaks[(name, 'this')][w] / peaks[(name, 'baseline')][w]:4.2f} memory"
                                         for w in sorted(this)))
PY
}

peakKiB() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
if [[ $workersOnly == 1 ]]; then
    workerTable "${2:-}"
    exit 0
fi

if [[ $# -ge 2 ]]; then
    baseline=$2
    filter='^(S2/fast/workers:[12]|Y1/fast/workers:1|S2/rules:87|S2/rules:87/vaccinations)/'
    for ((round = 1; round <= ${ROUNDS:-5}; ++round)); do
        for side in baseline this; do
            dir=$build
            [[ $side == baseline ]] && dir=$baseline
            "$dir/bench/vialpolicy-benchmark" --benchmark_filter="$filter" --benchmark_format=json \
                --benchmark_out="$work/$side.$round.json" --benchmark_out_format=json >/dev/null
        done
    done
    python3 - "$work" <<'PY'
import glob, json, os, statistics, sys
work = sys.argv[1]
figures = {}
for path in glob.glob(os.path.join(work, "*.json")):
    side = os.path.basename(path).split(".")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") not in (None, "median"):
            continue
        name = "/".join(p for p in b["run_name"].split("/") if not p.startswith(("min_time", "iterations", "repeats", "real_time")))
        figures.setdefault((name, side), []).append((b["real_time"], b["cpu_time"]))
names = ["S2/fast/workers:1", "S2/fast/workers:2", "Y1/fast/workers:1", "S2/rules:87", "S2/rules:87/vaccinations"]
print(f"{'medians of the rounds, ms':26} {'baseline wall':>13} {'this wall':>10} {'share':>6}   {'baseline cpu':>12} {'this cpu':>9} {'share':>6}")
for name in names:
    if (name, "baseline") not in figures or (name, "this") not in figures:
        continue
    base = [statistics.median(v[i] for v in figures[(name, "baseline")]) for i in (0, 1)]
    this = [statistics.median(v[i] for v in figures[(name, "this")]) for i in (0, 1)]
    print(f"{name:26} {base[0]:13.1f} {this[0]:10.1f} {this[0] / base[0]:6.2f}   {base[1]:12.1f} {this[1]:9.1f} {this[1] / base[1]:6.2f}")
print(f"rounds: {len(figures[(names[0], 'this')])}; cpu is the processor time of the benchmark's own thread")
PY
    # Instructions executed, which a busy machine does not change: the
    # calculator on S2 and Y1 with one worker under valgrind's callgrind
    # (INSTRUCTIONS=1; Y1 takes some minutes a build).
    if [[ ${INSTRUCTIONS:-0} == 1 ]] && command -v valgrind >/dev/null; then
        echo "instructions executed by the calculator, one worker   baseline          this  share"
        for s in "S2 52 2000 150 20 96 10" "Y1 365 20000 3000 10 96 8"; do
            read -r name run <<<"$s"
            declare -A counted=()
            for side in baseline this; do
                dir=$build
                [[ $side == baseline ]] && dir=$baseline
                VIALPOLICY_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/$side.callgrind" \
                    "$dir/vialpolicy" $run "$work/$side-" >/dev/null 2>"$work/$side.valgrind"
                counted[$side]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$side.valgrind")
            done
            awk -v name="$name ($run)" -v base="${counted[baseline]}" -v this="${counted[this]}" \
                'BEGIN { printf "%-52s %14s %14s  %.3f\n", name, base, this, this / base }'
            unset counted
        done
    fi
    workerTable "$baseline"
    exit 0
fi

"$build/bench/vialpolicy-benchmark" --benchmark_format=json --benchmark_out="$work/times.json" \
    --benchmark_out_format=json >/dev/null

declare -A arguments=(
    [S1]="20 400 60 10 40 4" [S2]="52 2000 150 20 96 10"
    [Y1]="365 20000 3000 10 96 8" [Y2]="365 29200 4000 10 100 10")
for s in S1 S2 Y1 Y2; do
    echo "$s fast $(VIALPOLICY_THREADS=1 peakKiB "$build/bench/vialpolicy-evaluate" fast ${arguments[$s]})" >>"$work/peaks.txt"
done
for s in S1 S2; do
    echo "$s reference $(peakKiB "$build/bench/vialpolicy-evaluate" reference ${arguments[$s]})" >>"$work/peaks.txt"
done

# Whole processes: the calculator (files written to a scratch folder) and
# the reference evaluation, S2 side by side, each started directly (no shell
# in between); the calculator over more runs, as one of its runs is short.
if command -v hyperfine >/dev/null; then
    hyperfine -N --style none --warmup 3 --runs 30 --export-json "$work/calculator.json" \
        -n calculator "$build/vialpolicy ${arguments[S2]} $work/" >/dev/null
    hyperfine -N --style none --warmup 1 --runs 5 --export-json "$work/reference.json" \
        -n reference "$build/bench/vialpolicy-evaluate reference ${arguments[S2]}" >/dev/null
fi

# The evaluation through Python: parameters in, arrays out, each run in the
# same process as the last, as a notebook would call it.
if [[ -f $build/python/vialpolicy/__init__.py ]] && PYTHONPATH=$build/python /usr/bin/python3 -c 'import vialpolicy' 2>/dev/null; then
    PYTHONPATH=$build/python /usr/bin/python3 - "$work" <<'PY'
import json, statistics, sys, time
import vialpolicy
runs = {"S2": ((52, 2000, 150, 20, 96, 10), 21), "Y1": ((365, 20000, 3000, 10, 96, 8), 3)}
medians = {}
for name, (arguments, repeats) in runs.items():
    for threads in (1, 2):
        vialpolicy.evaluate(*arguments, threads=threads)
        times = []
        for _ in range(repeats):
            start = time.perf_counter()
            vialpolicy.evaluate(*arguments, threads=threads)
            times.append(time.perf_counter() - start)
        medians[f"{name}/{threads}"] = statistics.median(times) * 1000
    # Processor time of one worker, steadier than the clock on a shared machine.
    cpu = []
    for _ in range(repeats):
        start = time.process_time()
        vialpolicy.evaluate(*arguments, threads=1)
        cpu.append(time.process_time() - start)
    medians[f"{name}/cpu"] = statistics.median(cpu) * 1000
json.dump(medians, open(sys.argv[1] + "/python.json", "w"))
PY
fi

python3 - "$work" <<'PY'
import json, os, statistics, sys
work = sys.argv[1]
times = {}
cpuTimes = {}
for b in json.load(open(os.path.join(work, "times.json")))["benchmarks"]:
    if b.get("aggregate_name") not in (None, "median"):
        continue
    parts = b["run_name"].split("/") if "run_name" in b else b["name"].split("/")
    scenario, method = parts[0], parts[1] + ("/vaccinations" if "vaccinations" in parts else "")
    workers = [p.split(":")[1] for p in parts[2:] if p.startswith("workers:")]
    times[(scenario, method + ("/" + workers[0] if workers else ""))] = b["real_time"]
    cpuTimes[(scenario, method + ("/" + workers[0] if workers else ""))] = b["cpu_time"]
peaks = {}
for line in open(os.path.join(work, "peaks.txt")):
    scenario, method, kib = line.split()
    peaks[(scenario, method)] = int(kib) / 1024
print(f"{'':4} {'1 worker ms':>12} {'2 workers ms':>13} {'reference ms':>13} {'ratio':>8} {'peak MB':>8} {'ref. peak MB':>13}")
for s in ("S1", "S2", "Y1", "Y2"):
    one, two = times.get((s, "fast/1")), times.get((s, "fast/2"))
    ref = times.get((s, "reference"))
    ratio = f"{ref / one:7.0f}x" if ref and one else f"{'-':>8}"
    refText = f"{ref:13.1f}" if ref else f"{'-':>13}"
    refPeak = f"{peaks[(s, 'reference')]:13.1f}" if (s, "reference") in peaks else f"{'-':>13}"
    print(f"{s:4} {one:12.1f} {two:13.1f} {refText} {ratio} {peaks[(s, 'fast')]:8.1f} {refPeak}")
for s in ("Y1", "Y2"):
    counts = sorted(int(m.split("/")[1]) for (scenario, m) in times if scenario == s and m.startswith("fast/"))
    if len(counts) > 2:
        one = times[(s, "fast/1")]
        print(f"{s} in process by workers: " + ", ".join(
            f"{w}: {times[(s, f'fast/{w}')]:.0f} ms ({one / times[(s, f'fast/{w}')]:.1f}x)" for w in counts))
runs = {}
for name in ("calculator", "reference"):
    path = os.path.join(work, name + ".json")
    if os.path.exists(path):
        runs.update({r["command"]: statistics.median(r["times"]) for r in json.load(open(path))["results"]})
rules = [(n, times.get(("S2", n))) for n in ("rules:87", "rules:87/vaccinations")]
if all(t for _, t in rules):
    print(f"rules of S2, 87 last opening slots: {rules[0][1]:.1f} ms with vials opened, "
          f"{rules[1][1]:.1f} ms vaccinations alone")
if len(runs) == 2:
    print(f"whole process, S2 (hyperfine medians): calculator {runs['calculator'] * 1000:.1f} ms, "
          f"reference {runs['reference'] * 1000:.0f} ms, ratio {runs['reference'] / runs['calculator']:.0f}x")
python = os.path.join(work, "python.json")
if os.path.exists(python):
    medians = json.load(open(python))
    for s in ("S2", "Y1"):
        cells = []
        for workers in ("1", "2"):
            inProcess = times[(s, "fast/" + workers)]
            throughPython = medians[f"{s}/{workers}"]
            cells.append(f"{workers} worker{'s' if workers != '1' else ''} {throughPython:.1f} ms "
                         f"({(throughPython / inProcess - 1) * 100:+.1f}%)")
        cells.append(f"processor time of 1 worker {medians[s + '/cpu']:.1f} ms against {cpuTimes[(s, 'fast/1')]:.1f} ms")
        print(f"through Python, {s}: " + ", ".join(cells) + " against the evaluation in process")
PY

# The sweep against the calculator, on the same 20 scenarios.
{
    echo "sessions,demand,vials,vial_size,slots,opening_slots"
    for size in $(seq 1 20); do
        echo "52,2000,$((3000 / size)),$size,96,10"
    done
} >"$work/grid.csv"
elapsed() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$start" "$EPOCHREALTIME"
}
calculatorRuns() {
    mkdir -p "$work/files"
    tail -n +2 "$work/grid.csv" | while IFS=, read -r T L D V N M; do
        "$build/vialpolicy" "$T" "$L" "$D" "$V" "$N" "$M" "$work/files/"
    done
}
plain=$(elapsed "$build/vialpolicy-sweep" "$work/grid.csv" "$work/plain.csv" --jobs 1)
rules=$(elapsed "$build/vialpolicy-sweep" "$work/grid.csv" "$work/rules.csv" --jobs 1 --rules)
calculator=$(elapsed calculatorRuns)
python3 -c "
import sys
plain, rules, calculator = map(float, sys.argv[1:])
print(f'20 S2-sized rows: sweep {plain:.1f} s, with --rules {rules:.1f} s; 20 calculator runs {calculator:.1f} s; '
      f'a sweep row costs {plain / calculator:.2f}x a calculator run ({rules / calculator:.1f}x with --rules)')
" "$plain" "$rules" "$calculator"
# The best last opening slot of one S2-sized clinic, found by the sweep's
# search (--rules), at four stocks (the best c inside the slots at the
# smaller ones, always open at 150 vials): a row with --rules against the
# same row without and against the calculator itself, each on one worker,
# side by side in one hyperfine run (medians); the search's cost is the
# difference, counted in calculator runs.
if command -v hyperfine >/dev/null; then
    for D in 60 100 120 150; do
        printf 'sessions,demand,vials,vial_size,slots,opening_slots\n52,2000,%s,20,96,10\n' "$D" >"$work/one-$D.csv"
        VIALPOLICY_THREADS=1 hyperfine -N --style none --warmup 1 --runs 10 --export-json "$work/search-$D.json" \
            -n calculator "$build/vialpolicy 52 2000 $D 20 96 10 $work/" \
            -n row "$build/vialpolicy-sweep $work/one-$D.csv $work/one-$D-plain.csv --jobs 1" \
            -n rules "$build/vialpolicy-sweep $work/one-$D.csv $work/one-$D-rules.csv --jobs 1 --rules" >/dev/null
        python3 -c "
import csv, json, statistics, sys
runs = {r['command']: statistics.median(r['times']) * 1000 for r in json.load(open(sys.argv[1]))['results']}
best = list(csv.DictReader(open(sys.argv[3])))[0]['best_last_slot']
search = runs['rules'] - runs['row']
print(f'best last opening slot of 52 2000 {sys.argv[2]} 20 96 10 (c = {best}): the row {runs[\"rules\"]:.1f} ms with '
      f'--rules, {runs[\"row\"]:.1f} ms without, the calculator {runs[\"calculator\"]:.1f} ms; the search '
      f'{search:.1f} ms, {search / runs[\"calculator\"]:.1f} calculator runs')
" "$work/search-$D.json" "$D" "$work/one-$D-rules.csv"
    done
fi
# The advice of S2 at seven true demands (70% to 130% of the estimate) and
# the robust rule: in process, from a finished evaluation, with the demands
# side by side (as the report evaluates them) and one after the other
# (Google Benchmark, above); and as processes (bench/EvaluationDriver.cpp:
# the evaluation and its best c, then the same with the demands) beside the
# calculator in one hyperfine run (medians), with the machine's workers and
# with one: the demands' cost is the difference, counted in calculator runs.
python3 - "$work" <<'PY'
import json, os, statistics, sys
times = {}
for b in json.load(open(os.path.join(sys.argv[1], "times.json")))["benchmarks"]:
    if b.get("aggregate_name") in (None, "median"):
        times[b["run_name"].split("/min_time")[0]] = (b["real_time"], b.get("passes"), b.get("lanes"))
one, side, fast = times.get("S2/demands:7/workers:1"), times.get("S2/demands:7/workers:7"), times.get("S2/fast/workers:1")
if one and side and fast:
    print(f"advice of S2 at 7 true demands and the robust rule, in process: {side[0]:.1f} ms with the demands side "
          f"by side ({side[0] / fast[0]:.1f} evaluations of S2 on one worker), {one[0]:.1f} ms one after the other "
          f"({one[0] / fast[0]:.1f}); {one[1]:.0f} passes, {one[2]:.0f} rules and ranges (every c at every demand: "
          f"609)")
PY
if command -v hyperfine >/dev/null; then
    for threads in default 1; do
        env=()
        [[ $threads == 1 ]] && env=(env VIALPOLICY_THREADS=1)
        "${env[@]}" hyperfine -N --style none --warmup 2 --runs 15 --export-json "$work/demands-$threads.json" \
            -n calculator "$build/vialpolicy 52 2000 150 20 96 10 $work/" \
            -n rules "$build/bench/vialpolicy-evaluate rules 52 2000 150 20 96 10" \
            -n demands "$build/bench/vialpolicy-evaluate demands 52 2000 150 20 96 10" >/dev/null
        python3 -c "
import json, statistics, sys
runs = {r['command']: statistics.median(r['times']) * 1000 for r in json.load(open(sys.argv[1]))['results']}
cost = runs['demands'] - runs['rules']
print(f'advice of 52 2000 150 20 96 10 at 7 true demands and the robust rule, {sys.argv[2]} workers (hyperfine '
      f'medians): {cost:.1f} ms beyond the evaluation and its best c ({runs[\"demands\"]:.1f} against '
      f'{runs[\"rules\"]:.1f} ms), the calculator {runs[\"calculator\"]:.1f} ms: {cost / runs[\"calculator\"]:.1f} '
      f'calculator runs')
" "$work/demands-$threads.json" "$threads"
    done
fi
# A sweep of a million one-slot scenarios on two jobs: the cost of a
# scenario beside its evaluation (the memory limits, the progress line, the
# admission), which for rows this small is nearly all of it.
if [[ -x $build/vialpolicy-sweep ]]; then
    awk 'BEGIN { print "sessions,demand,vials,vial_size,slots,opening_slots";
                 for (i = 0; i < 1000000; ++i) printf "1,1,%d,2,1,1\n", 1 + i % 50 }' >"$work/million.csv"
    start=$(date +%s.%N)
    "$build/vialpolicy-sweep" --jobs 2 "$work/million.csv" "$work/million-out.csv" 2>/dev/null
    end=$(date +%s.%N)
    echo "sweep of 10^6 one-slot rows, --jobs 2: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
fi
# The report of a long horizon, 100,000 sessions of the README's example
# clinic: its time and peak memory as a whole process, and the page's size
# (the heat map draws alike sessions as one band).
mkdir -p "$work/long"
start=$(date +%s.%N)
longPeak=$(peakKiB "$build/vialpolicy-report" 100000 150 20 10 16 2 "$work/long/")
end=$(date +%s.%N)
echo "vialpolicy-report 100000 150 20 10 16 2: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s," \
     "peak $((longPeak / 1024)) MiB, Report.html $(stat -c %s "$work/long/Report.html") bytes"
# Opened vials kept for later sessions against the same clinic without:
# S2 kept for 3 sessions, Y1 for 27, each pair side by side in one
# hyperfine run (medians of the whole process, one worker), with the peak
# memory of the kept run.
if command -v hyperfine >/dev/null; then
    for pair in "S2 3 10" "Y1 27 3"; do
        read -r s kept rounds <<<"$pair"
        VIALPOLICY_THREADS=1 hyperfine -N --style none --warmup 1 --runs "$rounds" --export-json "$work/kept-$s.json" \
            -n lost "$build/vialpolicy ${arguments[$s]} $work/" \
            -n kept "$build/vialpolicy ${arguments[$s]} $work/ --keep-open $kept" >/dev/null
        keptPeak=$(VIALPOLICY_THREADS=1 peakKiB "$build/vialpolicy" ${arguments[$s]} "$work/" --keep-open "$kept")
        python3 -c "
import json, statistics, sys
runs = {r['command']: statistics.median(r['times']) for r in json.load(open(sys.argv[1]))['results']}
print(f'{sys.argv[2]} --keep-open {sys.argv[3]}: {runs[\"kept\"]:.2f} s against {runs[\"lost\"]:.2f} s without, '
      f'{runs[\"kept\"] / runs[\"lost\"]:.2f}x; peak {int(sys.argv[4]) // 1024} MiB')
" "$work/kept-$s.json" "$s" "$kept" "$keptPeak"
    done
fi
# Deliveries during the horizon against the same clinic without: S2 with
# 12 vials every 4 sessions (monthly) and a fridge of 150, Y1 with 250
# vials every 30 sessions and a fridge of 3,000 (the tables as wide as
# without), each pair side by side in one hyperfine run (medians of the
# whole process, one worker); each should stay within 1.5 times the run
# without.
if command -v hyperfine >/dev/null; then
    every30=$(printf '0,%.0s' $(seq 1 29))250
    for triple in "S2 0,0,0,12 150 10" "Y1 $every30 3000 3"; do
        read -r s delivered limit rounds <<<"$triple"
        VIALPOLICY_THREADS=1 hyperfine -N --style none --warmup 1 --runs "$rounds" \
            --export-json "$work/deliveries-$s.json" \
            -n none "$build/vialpolicy ${arguments[$s]} $work/" \
            -n delivered "$build/vialpolicy ${arguments[$s]} $work/ --deliveries $delivered --storage-limit $limit" \
            >/dev/null
        python3 -c "
import json, statistics, sys
runs = {r['command']: statistics.median(r['times']) for r in json.load(open(sys.argv[1]))['results']}
print(f'{sys.argv[2]} with deliveries, storage limit {sys.argv[3]}: {runs[\"delivered\"]:.3f} s against '
      f'{runs[\"none\"]:.3f} s without, {runs[\"delivered\"] / runs[\"none\"]:.2f}x (at most 1.5x)')
" "$work/deliveries-$s.json" "$s" "$limit"
    done

# With COMPILE=1, the compile time of the evaluation's slowest translation
# units (src/policy/, as the build compiles them, one after the other, no
# compiler cache): the rule passes are four units that build in parallel.
if [[ ${COMPILE:-0} == 1 && -f $build/compile_commands.json ]]; then
    python3 - "$build/compile_commands.json" "$work" <<'PY'
import json, os, shlex, subprocess, sys, time
timed = []
for entry in json.load(open(sys.argv[1])):
    if '/src/policy/' not in entry['file'] or '/reference/' in entry['file']:
        continue
    words = shlex.split(entry['command'])
    words = [w for w in words if w != 'ccache']
    out = words.index('-o')
    words[out + 1] = os.path.join(sys.argv[2], 'unit.o')
    start = time.monotonic()
    subprocess.run(words, cwd=entry['directory'], check=True)
    timed.append((time.monotonic() - start, os.path.basename(entry['file'])))
for seconds, name in sorted(timed, reverse=True)[:5]:
    print(f'compile {name}: {seconds:.1f} s')
PY
fi
# The workers' table, this build alone.
workerTable
