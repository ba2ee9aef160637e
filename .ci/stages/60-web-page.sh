#!/usr/bin/env bash
# The page's script modules first, in node (tests/web/unit). Then the
# calculator in WebAssembly: built by Debian's Emscripten (preset wasm),
# the command-line program run by node must write byte-identical files,
# standard output, standard error and exit status to the native build on
# every run of tests/scenarios.txt (and on a few refused ones); the report,
# the sweep and the simulation likewise on examples, and both builds must
# write the same number texts for millions of doubles. Then the one-file web page
# must stay within 1 MB, and headless Chromium (Debian's), driven by
# playwright-core (pinned in tests/web, no browser download), must run it
# from disk as tests/web/page-test.mjs checks: the native bytes, the answer
# card's exact values, the checks of every field, the layout at 1280, 390
# and 320 px, the workbook Results.xlsx (read back by Debian's openpyxl
# against the native files), and axe-core (pinned there too) with no violation;
# then tests/web/page-planner-test.mjs, the page as a planner uses it.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh emscripten chromium python3 python3-openpyxl
if ! command -v npm >/dev/null; then
    bash scripts/install-dependencies.sh npm
fi
# The page's script modules (web/page): their pure parts (number reading,
# the address, the checks between fields, the rounding, the tables) in
# node's own test runner, before anything is built.
node --test tests/web/unit/

# Debian's Emscripten runs its helpers with the system's node, which finds
# Debian's node modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

native=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $native/CMakeCache.txt ]]; then
    cmake --preset ci
fi
cmake --build "$native" -j2 --target vialpolicy vialpolicy-report vialpolicy-sweep vialpolicy-simulate \
    vialpolicy-number-texts
native=$(cd "$native" && pwd)
# The WebAssembly build, which .ci/run has started ahead.
bash .ci/ahead/60-web-page.sh
wasm=build/wasm

work=$(mktemp -d)
test_pid=
texts_pid=
cleanup() {
    for pid in "$test_pid" "$texts_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The number texts of both builds, on 2.4 million doubles (compared below).
# The WebAssembly build's take one core some twenty seconds: they are counted
# beside the runs and the browser test, as idle work (SCHED_IDLE), so that the
# test's own timings are not disturbed.
native_texts=$("$native/tests/vialpolicy-number-texts")
chrt --idle 0 node "$wasm/web/vialpolicy-number-texts.js" >"$work/wasm-texts" &
texts_pid=$!

# One run of a program in a fresh folder, with a relative prefix, keeping
# standard output, standard error and the exit status beside its files.
run_in() {
    local folder=$1
    shift
    mkdir -p "$folder"
    local status=0
    (cd "$folder" && "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$folder/status"
}

here=$(pwd)
number=0
while read -r -a arguments; do
    [[ ${#arguments[@]} -eq 0 || ${arguments[0]} == \#* ]] && continue
    number=$((number + 1))
    run_in "$work/native/$number" "$native/vialpolicy" "${arguments[@]}" run-
    run_in "$work/wasm/$number" node "$here/$wasm/vialpolicy.js" "${arguments[@]}" run-
    if [[ $(cat "$work/native/$number/status") != 0 ]] || [[ $(find "$work/native/$number" -name 'run-*.CSV' | wc -l) != 5 ]]; then
        echo "native run ${arguments[*]} did not write its five files" >&2
        exit 1
    fi
done <tests/scenarios.txt

# Refused and failing runs: the same message and status, and no file.
refused=("20 150 20 0 16 2" "20 150 20 10 16 17" "3 1e9 4 5 8 2" "2 0 2 2 1200 0" "1 2 3")
for arguments in "${refused[@]}"; do
    number=$((number + 1))
    read -r -a words <<<"$arguments"
    run_in "$work/native/$number" "$native/vialpolicy" "${words[@]}" run-
    run_in "$work/wasm/$number" node "$here/$wasm/vialpolicy.js" "${words[@]}" run-
done

# The report and the sweep: their pages and tables go through the shortest
# round-trip text, which the WebAssembly build forms without to_chars.
# The report's progress line counts the simulated horizons as its workers
# finish them; the WebAssembly build has one worker, so the native report
# is given one processor to count in the same steps.
run_in "$work/native/report" taskset -c 0 "$native/vialpolicy-report" 20 150 20 10 16 2 run-
run_in "$work/wasm/report" node "$here/$wasm/vialpolicy-report.js" 20 150 20 10 16 2 run-
run_in "$work/native/sweep" "$native/vialpolicy-sweep" "$here/examples/vial-size-grid.csv" table.csv --jobs 1
run_in "$work/wasm/sweep" node "$here/$wasm/vialpolicy-sweep.js" "$here/examples/vial-size-grid.csv" table.csv --jobs 1
# The simulation: its summary's fixed decimals and its option's fraction
# (read as to_chars and from_chars would) go through the C library there.
run_in "$work/native/simulate" "$native/vialpolicy-simulate" 20 150 20 10 16 2 run- --horizons 2000 --policy min-use=0.25
run_in "$work/wasm/simulate" node "$here/$wasm/vialpolicy-simulate.js" 20 150 20 10 16 2 run- --horizons 2000 --policy min-use=0.25
for fraction in 1e-1 +0.5 0x1p-1 .5. 0.5x; do
    run_in "$work/native/simulate-$fraction" "$native/vialpolicy-simulate" 2 10 3 5 8 2 run- --policy "min-use=$fraction"
    run_in "$work/wasm/simulate-$fraction" node "$here/$wasm/vialpolicy-simulate.js" 2 10 3 5 8 2 run- --policy "min-use=$fraction"
done

# The sweep's progress tells elapsed times: only its table and status are
# compared. (The report's steps, on standard error here, are compared.)
rm "$work/native/sweep/stderr" "$work/wasm/sweep/stderr"

if ! diff -r "$work/native" "$work/wasm"; then
    echo "the WebAssembly build writes different bytes from the native one" >&2
    exit 1
fi
echo "$number runs of vialpolicy, a report, a sweep and simulations: byte-identical between $native and node $wasm"

# The page: one file, at most 1 MB.
page=$wasm/web/vialpolicy.html
size=$(stat -c %s "$page")
echo "$page: $size bytes"
if ((size > 1000000)); then
    echo "the page is over 1 MB" >&2
    exit 1
fi

# The browser test, with the tools pinned in tests/web and Debian's Chromium.
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
node tests/web/page-test.mjs "$here/$page" "$native" "$work" &
test_pid=$!
status=0
wait "$test_pid" || status=$?
test_pid=
# The page as a planner uses it, at 1280x800 and on a 390x844 touch screen:
# one tap on a button runs whatever had the focus, answers brought into
# view, links that run what they were written for or are refused, the
# workbook's clock times, kept vials and print areas (tests/web/page-planner-test.mjs).
node tests/web/page-planner-test.mjs "$here/$page" "$native" "$work" &
test_pid=$!
wait "$test_pid" || status=$?
test_pid=

# The number texts themselves: the six-digit ones of the result files (the C
# library's "%g" there, to_chars here) and the shortest ones of the pages and
# tables (printf and strtod there).
wait "$texts_pid" || { echo "the WebAssembly build's number texts failed" >&2; exit 1; }
texts_pid=
wasm_texts=$(<"$work/wasm-texts")
echo "native: $native_texts"
echo "wasm:   $wasm_texts"
if [[ $native_texts != "$wasm_texts" ]]; then
    echo "the WebAssembly build writes numbers differently from the native one" >&2
    exit 1
fi
exit "$status"
