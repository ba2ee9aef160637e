#!/usr/bin/env bash
# The README's examples, exactly as written: every fenced `sh` block of
# README.md, in order, in one shell that stops at the first failing command,
# from a fresh clone of the committed tree, with a scratch home folder (so
# that an install into ~/.local lands there). A block that needs more than the
# way it names (root, a cluster, the CI command itself) is preceded in the
# README by the comment
#   <!-- readme-examples: skip (REASON) -->
# naming the stage that runs it instead; the stage prints each such reason.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh git parallel

work=$(mktemp -d)
# The clone lies inside the checkout's build folder, where the run's
# compiler cache (.ci/run) finds the objects of the same sources.
mkdir -p build
clone=$(mktemp -d "$PWD/build/readme-clone.XXXXXX")
trap 'rm -rf "$work" "$clone"' EXIT

# The blocks, as one script; the skipped ones only named.
script=$work/readme-examples.sh
awk -v out="$script" '
    BEGIN { print "set -euo pipefail\nset -x" > out }
    inside && /^```$/ { inside = 0; skip = ""; next }
    inside { if (skip == "") print > out; next }
    match($0, /^<!-- readme-examples: skip \(.*\) -->$/) {
        skip = substr($0, 29, length($0) - 33); marked = NR; next
    }
    /^```sh$/ {
        inside = 1; blocks++
        if (skip != "") { skipped++; printf "skipped, line %d: %s\n", NR, skip }
        next
    }
    skip != "" { printf "README.md:%d: a skip mark must stand right above a ```sh block\n", marked; failed = 1; exit }
    END {
        if (failed) exit 1
        if (inside) { print "README.md: a ```sh block is not closed"; exit 1 }
        printf "%d sh blocks in README.md, %d to run\n", blocks, blocks - skipped
        if (blocks - skipped < 1) exit 1
    }
' README.md

git clone --quiet --no-checkout . "$clone"
git -C "$clone" checkout --quiet "$(git rev-parse HEAD)"
mkdir -p "$work/home"
(cd "$clone" && HOME=$work/home bash "$script")
echo "every README example that names no other stage ran, as written, from a fresh clone"
