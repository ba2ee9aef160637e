#!/usr/bin/env bash
# The Debian package: built by cpack in the release build (the CI build, whose
# tests install nothing), checked by lintian (no error, no warning), installed
# with apt-get, its programs and its Python module run from /usr and compared
# byte for byte with the build folder's, and removed again, also when a check
# fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh dpkg-dev lintian python

# The CI build, or another release build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
# Everything the package holds, the Python module too; after the README's
# test command, nothing is left to build.
cmake --build "$build" -j2
rm -f "$build"/vialpolicy_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/vialpolicy_*_amd64.deb)
deb=$(realpath "${debs[0]}")
version=$("$build/vialpolicy" --version | cut -d' ' -f2)
[[ $(basename "$deb") == "vialpolicy_${version}_amd64.deb" ]] || { echo "unexpected package name $deb" >&2; exit 1; }
dpkg-deb --info "$deb"

echo "--- lintian"
lintian --fail-on error,warning --info "$deb"

work=$(mktemp -d)
installed=0
quiet_log=$work/apt.log
cleanup() {
    if ((installed)); then
        apt-get remove -o DPkg::Lock::Timeout=600 -y -qq --purge vialpolicy >"$quiet_log" 2>&1 || cat "$quiet_log" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if dpkg-query -W -f='${Status}' vialpolicy 2>/dev/null | grep -q "install ok installed"; then
    # Someone's own installation is left alone: the package is unpacked instead.
    echo "--- vialpolicy is installed already: unpacking the package into a scratch root"
    dpkg-deb -x "$deb" "$work/root"
    usr=$work/root/usr
else
    echo "--- apt-get install $(basename "$deb")"
    installed=1
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "$deb" >"$quiet_log" 2>&1; then
        cat "$quiet_log" >&2
        exit 1
    fi
    usr=/usr
    for program in vialpolicy vialpolicy-report vialpolicy-sweep vialpolicy-simulate; do
        [[ $(command -v "$program") == /usr/bin/$program ]] || { echo "$program is not on the PATH at /usr/bin" >&2; exit 1; }
        [[ $(man -w "$program") == /usr/share/man/man1/$program.1.gz ]] || { echo "man finds no page for $program" >&2; exit 1; }
    done
fi

for path in bin/vialpolicy bin/vialpolicy-report bin/vialpolicy-sweep bin/vialpolicy-simulate \
    share/man/man1/vialpolicy.1.gz share/man/man1/vialpolicy-report.1.gz share/man/man1/vialpolicy-sweep.1.gz \
    share/man/man1/vialpolicy-simulate.1.gz share/doc/vialpolicy/copyright \
    share/doc/vialpolicy/changelog.gz share/doc/vialpolicy/README.md share/doc/vialpolicy/examples/vial-size-grid.csv \
    lib/python3/dist-packages/vialpolicy/__init__.py; do
    [[ -f $usr/$path ]] || { echo "the package does not install $usr/$path" >&2; exit 1; }
done

# The same runs with the installed programs and with the build folder's,
# each in a folder of its own: console, status and every file must agree.
grid=$usr/share/doc/vialpolicy/examples/vial-size-grid.csv
for side in installed built; do
    if [[ $side == installed ]]; then
        bin=$usr/bin site=$usr/lib/python3/dist-packages
    else
        bin=$(realpath "$build") site=$(realpath "$build/python")
    fi
    mkdir -p "$work/$side"
    (
        cd "$work/$side"
        for program in vialpolicy vialpolicy-report vialpolicy-sweep vialpolicy-simulate; do
            "$bin/$program" --version >>version
        done
        "$bin/vialpolicy" 10 100 20 10 20 2 run- >console 2>&1; echo "vialpolicy $?" >>status
        "$bin/vialpolicy-report" 20 150 20 10 16 2 report- >>console 2>&1; echo "vialpolicy-report $?" >>status
        "$bin/vialpolicy-sweep" "$grid" sweep.csv --jobs 2 2>sweep.log; echo "vialpolicy-sweep $?" >>status
        "$bin/vialpolicy-simulate" 20 150 20 10 16 2 simulate- --horizons 2000 >>console 2>&1
        echo "vialpolicy-simulate $?" >>status
        PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
            'import vialpolicy; vialpolicy.evaluate(10, 100, 20, 10, 20, 2).write_files("python-")' >>console 2>&1
        echo "python3 -c 'import vialpolicy' $?" >>status
    )
done
cat "$work/installed/version"
if [[ $(grep -c " 0$" "$work/installed/status") != 5 ]]; then
    cat "$work/installed/status" "$work/installed/console" >&2
    exit 1
fi
diff -r -x sweep.log "$work/built" "$work/installed"
echo "$(basename "$deb"): lintian clean, installed, its four programs and its Python module agree with the build's byte for byte"

if ((installed)); then
    installed=0
    apt-get remove -o DPkg::Lock::Timeout=600 -y -qq --purge vialpolicy >"$quiet_log" 2>&1 || { cat "$quiet_log" >&2; exit 1; }
    [[ ! -e /usr/bin/vialpolicy ]] || { echo "removing the package left /usr/bin/vialpolicy" >&2; exit 1; }
    echo "removed again"
fi
