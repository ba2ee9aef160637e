#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks (CI stages name what else they need as arguments). Only
# the packages asked for are installed (no recommended ones), and apt's
# output is shown only when it fails.
#
# The argument `python` stands for what the Python module needs to be built
# and tested, and its example to run (see the README's "From Python").
set -euo pipefail

python_group=(pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-tqdm python3-matplotlib)
extra=()
for argument in "$@"; do
    if [[ $argument == python ]]; then extra+=("${python_group[@]}"); else extra+=("$argument"); fi
done
wanted=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev hyperfine time locales man-db groff-base
    ${extra[@]+"${extra[@]}"})
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "failed: $*" >&2
        exit 1
    fi
}
quietly $sudo apt-get update -qq
quietly $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
