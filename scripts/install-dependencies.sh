#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks (CI stages name what else they need as arguments). Only
# the packages asked for are installed (no recommended ones), and apt's
# output is shown only when it fails.
#
# The argument `python` stands for what the Python module needs to be built
# and tested, and its example to run (see the README's "From Python"); the
# argument `fuzzer` for clang++ with the libFuzzer runtime of its own version
# (the presets sanitize and fuzz).
set -euo pipefail

python_group=(pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-tqdm python3-matplotlib)
extra=()
fuzzer=0
for argument in "$@"; do
    case $argument in
    python) extra+=("${python_group[@]}") ;;
    fuzzer) fuzzer=1 extra+=(clang) ;;
    *) extra+=("$argument") ;;
    esac
done
wanted=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev hyperfine time locales man-db groff-base
    ${extra[@]+"${extra[@]}"})
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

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
# One installation of this script at a time on the machine: a stage may ask
# while a build ahead of its own stage (.ci/run) installs; and any other
# user of dpkg is waited for rather than failed on (DPkg::Lock::Timeout).
locked=0
updated=0
install_packages() {
    if ((!locked)); then
        exec 9>/tmp/vialpolicy-install-dependencies.lock
        flock 9
        locked=1
    fi
    echo "installing: $*"
    if ((!updated)); then
        quietly $sudo apt-get update -qq
        updated=1
    fi
    quietly $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "$@"
}
if ((${#missing[@]} > 0)); then
    install_packages "${missing[@]}"
fi

# libFuzzer's runtime ships apart from clang in Debian (libclang-rt-MAJOR-dev):
# whatever clang++ is installed, its own runtime must link a trivial target.
links_fuzzer() {
    local probe status=0
    probe=$(mktemp -d)
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || status=$?
    rm -rf "$probe"
    return $status
}
if ((fuzzer)) && ! links_fuzzer; then
    install_packages "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
    links_fuzzer || { echo "clang++ $(clang++ -dumpversion) cannot link libFuzzer" >&2; exit 1; }
fi
