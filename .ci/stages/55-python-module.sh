#!/usr/bin/env bash
# The Python module: built with Debian's pybind11 for Debian's python3 (in
# the release build, the CI build, which prefers that Python), installed by
# `cmake --install` into a scratch prefix, and its tests (pytest) run against
# the installed module, with the same build's programs to hold it to; then the
# README's vial-size example draws its figure with it.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh python

# The CI build, or another release build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
cmake --build "$build" -j2
# The compiled part, named as Debian's python3 looks for it.
suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
[[ -f $build/python/vialpolicy/_core$suffix ]] ||
    { echo "$build holds no Python module for /usr/bin/python3 (_core$suffix)" >&2; exit 1; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
site=$prefix/lib/python3/dist-packages
for file in vialpolicy/__init__.py vialpolicy/__init__.pyi vialpolicy/py.typed; do
    [[ -f $site/$file ]] || { echo "the install does not put $file into $site" >&2; exit 1; }
done

export PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1
found=$(cd "$prefix" && /usr/bin/python3 -c 'import vialpolicy; print(vialpolicy.__file__)')
[[ $found == "$site/vialpolicy/__init__.py" ]] || { echo "python3 imports vialpolicy from $found" >&2; exit 1; }
VIALPOLICY_BUILD_DIR=$(realpath "$build") VIALPOLICY_SOURCE_DIR=$PWD \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests

(cd "$prefix" && /usr/bin/python3 "$OLDPWD/examples/vial-size.py" "$prefix/vial-size.png" >/dev/null)
[[ -s $prefix/vial-size.png ]] || { echo "the example drew no figure" >&2; exit 1; }
echo "the installed Python module passes its tests and draws the example's figure"
