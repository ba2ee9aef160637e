#!/bin/sh
# Runs the module's tests with the given Python; exit status 77 (skipped)
# when that Python lacks pytest, numpy or pandas.
python=$1
tests=$2
if ! "$python" -c 'import pytest, numpy, pandas' 2>/dev/null; then
    echo "skipped: $python lacks pytest, numpy or pandas (python3-pytest, python3-numpy, python3-pandas)"
    exit 77
fi
exec "$python" -m pytest -q -p no:cacheprovider "$tests"
