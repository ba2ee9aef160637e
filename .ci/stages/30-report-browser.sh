#!/usr/bin/env bash
# The report page as a real browser shows it: a small scenario's page is
# rendered by headless Chromium, and the rendered document must hold the
# three charts with all their data points, and the screenshot must not be blank.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh chromium python3
# The CI build, or another build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
cmake --build "$build" --target vialpolicy-report

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 8 sessions, 60 patients, 10 vials of 10 doses, 12 slots of which 2 open the session.
vials=10
sessions=8
"$build/vialpolicy-report" "$sessions" 60 "$vials" 10 12 2 "$work/"
echo

browse() {
    # A fresh profile each time, and nothing fetched from the network.
    local profile
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" "$@" "file://$work/Report.html"
}
browse --dump-dom > "$work/dom.html" 2> "$work/chromium-dom.log" || { cat "$work/chromium-dom.log"; exit 1; }
browse --screenshot="$work/screenshot.png" --window-size=1200,2400 > "$work/chromium-shot.log" 2>&1 ||
    { cat "$work/chromium-shot.log"; exit 1; }

python3 scripts/check-rendered-report.py "$work/dom.html" "$work/screenshot.png" "$vials" "$sessions"
