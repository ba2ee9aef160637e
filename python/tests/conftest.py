"""Where the tests find the programs to hold the module to: the build folder
named by VIALPOLICY_BUILD_DIR (CTest sets it), or build/release of the
source tree."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("VIALPOLICY_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BUILD = pathlib.Path(os.environ.get("VIALPOLICY_BUILD_DIR", SOURCE / "build" / "release")).resolve()


def program(name):
    path = BUILD / name
    if not path.exists():
        pytest.skip(f"{path} is not built")
    return str(path)


def run(name, *arguments, cwd):
    """Runs a program of the build; its exit status must be 0."""
    completed = subprocess.run([program(name), *map(str, arguments)], cwd=cwd, capture_output=True, text=True)
    assert completed.returncode == 0, completed.stderr
    return completed


def scenarios():
    """The runs of tests/scenarios.txt, as six numbers each."""
    runs = []
    for line in (SOURCE / "tests" / "scenarios.txt").read_text().splitlines():
        words = line.split()
        if words and not line.startswith("#"):
            runs.append((int(words[0]), float(words[1]), *map(int, words[2:6])))
    return runs
