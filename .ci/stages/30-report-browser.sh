#!/usr/bin/env bash
# The report page as a real browser shows it: the README's example is
# rendered by headless Chromium, and the rendered document must hold the
# seven charts (by stock, the heat map, by last opening slot, the spread of
# outcomes) with all their data points and marks and the wall card with every
# threshold, the screenshot must not be blank, and the printed page must hold
# the card whole on one A4 page. Years of weekly and daily sessions with large stocks
# prints its card, alone, on one A4 page too (condensed there: one slot in
# each cell, each row in words true of its cells, the clinic's rule and the
# card's own figures).
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh chromium python3 poppler-utils
# The CI build, or another build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
cmake --build "$build" --target vialpolicy-report

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 20 sessions, 150 patients, 20 vials of 10 doses, 16 slots of which 2 open the session.
vials=20
sessions=20
"$build/vialpolicy-report" "$sessions" 150 "$vials" 10 16 2 "$work/"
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

browse --print-to-pdf="$work/print.pdf" --no-pdf-header-footer > "$work/chromium-print.log" 2>&1 ||
    { cat "$work/chromium-print.log"; exit 1; }

python3 scripts/check-rendered-report.py "$work/dom.html" "$work/screenshot.png" "$vials" "$sessions" "$work/print.pdf"

# Clinics whose card prints condensed: a year of weekly sessions with plenty
# of stock and with too little (52 sessions, 2000 patients, 150 or 80 vials
# of 20 doses, 96 slots of which 10 open the session), and a year of daily
# sessions (365 sessions, 4000 patients, 300 vials of 10 doses, 48 slots of
# which 4 open). Each card alone on one A4 page, true to its headline, its
# loss given and its cells beyond the bound marked.
for clinic in "52 2000 150 20 96 10" "52 2000 80 20 96 10" "365 4000 300 10 48 4"; do
    read -r sessions_c _ _ _ _ _ <<< "$clinic"
    dir="$work/card-${clinic// /-}"
    mkdir "$dir"
    # shellcheck disable=SC2086
    "$build/vialpolicy-report" $clinic "$dir/"
    echo
    sed 's|<body>|<body class="print-card">|' "$dir/Report.html" > "$dir/Card.html"
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$profile" \
        --print-to-pdf="$dir/card.pdf" --no-pdf-header-footer "file://$dir/Card.html" \
        > "$work/chromium-year.log" 2>&1 || { cat "$work/chromium-year.log"; exit 1; }
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$profile" \
        --dump-dom "file://$dir/Card.html" > "$dir/dom.html" 2> "$work/chromium-year-dom.log" ||
        { cat "$work/chromium-year-dom.log"; exit 1; }
    python3 scripts/check-printed-card.py "$dir/dom.html" "$dir/card.pdf"
    pages=$(pdfinfo "$dir/card.pdf" | sed -n 's/^Pages:[[:space:]]*//p')
    text=$(pdftotext "$dir/card.pdf" -)
    echo "clinic $clinic: the wall card alone prints on $pages A4 page(s)"
    if [[ $pages != 1 ]] || ! grep -q "The card for the wall" <<< "$text" ||
        ! grep -q "Condensed to fit one printed page" <<< "$text" || ! grep -q "$sessions_c sessions" <<< "$text"; then
        echo "clinic $clinic: the wall card printed alone is not one A4 page with its title, note and closing line" >&2
        exit 1
    fi
done
