"""What the module takes from Python and how it refuses the rest: numbers
that are not finite, whole numbers beyond 32 bits, file name prefixes,
texts UTF-8 cannot hold; each refusal in the caller's terms, never a
signature of the compiled part."""

import math
import os
import pathlib

import numpy as np
import pandas as pd
import pytest

import vialpolicy
from conftest import run

PLAIN = (10, 20, 20, 10, 20, 2)
FUNCTIONS = [vialpolicy.evaluate, vialpolicy.rules, vialpolicy.simulate]


def frame(*rows, **columns):
    grid = pd.DataFrame(list(rows), columns=list(vialpolicy.GRID_COLUMNS))
    return grid.assign(**columns)


@pytest.mark.parametrize("demand", [float("nan"), float("inf"), float("-inf"), np.nan, np.float64("inf"), 10**400])
@pytest.mark.parametrize("function", FUNCTIONS, ids=lambda f: f.__name__)
def test_a_demand_that_is_not_a_finite_number_is_refused(function, demand):
    # The command line reads the text "nan" as the number at its front: none, 0.
    with pytest.raises(ValueError, match=r"^demand takes a finite number, not "):
        function(10, demand, 20, 10, 20, 2)


def test_cells_that_are_not_finite_or_beyond_whole_numbers_are_refused():
    with pytest.raises(ValueError, match=r"^row 1: column demand: the cell holds inf, where a finite number"):
        vialpolicy.sweep(frame((10, 20.0, 20, 10, 20, 2), (10, math.inf, 20, 10, 20, 2)))
    with pytest.raises(ValueError, match=r"^row 0: column demand_ratio: the cell holds -inf"):
        vialpolicy.sweep(frame((10, 20.0, 20, 10, 20, 2), demand_ratio=[-math.inf]))
    # 1e16 written as 1e+16 would be read as 1 session.
    with pytest.raises(ValueError, match=r"^row 0: column sessions: the cell takes a whole number from "
                                         r"-2147483648 to 2147483647, not 10000000000000000$"):
        vialpolicy.sweep(frame((1e16, 20.0, 20, 10, 20, 2)))
    with pytest.raises(ValueError, match=r"^row 0: column vials: .* not 4294967296$"):
        vialpolicy.sweep(frame((10, 20, 2**32, 10, 20, 2)))
    with pytest.raises(ValueError, match=r"^sessions takes a whole number from -2147483648 to 2147483647"):
        vialpolicy.evaluate(2**40, 20, 20, 10, 20, 2)


def test_whole_numbers_written_as_floats_are_read_whole(tmp_path):
    # A column of floats, as a DataFrame with a missing cell elsewhere makes
    # it: every digit, whatever the size, and the same table as integers.
    floats = vialpolicy.sweep(frame((10.0, 20.0, 20.0, 10.0, 20.0, 2.0), (3.0, 1e2, 2e1, 5.0, 1e2, 0.0)))
    whole = vialpolicy.sweep(frame((10, 20.0, 20, 10, 20, 2), (3, 100.0, 20, 5, 100, 0)))
    pd.testing.assert_frame_equal(floats.iloc[:, 7:], whole.iloc[:, 7:])


def test_a_steep_demand_ratio_keeps_the_demand():
    # All ten patients come to the last session: one session of the same clinic.
    one = vialpolicy.evaluate(1, 10, 20, 10, 20, 2).optimal_vaccinations
    assert one > 9
    assert vialpolicy.evaluate(40, 10, 20, 10, 20, 2, demand_ratio=1e10).optimal_vaccinations == pytest.approx(
        one, rel=1e-9)
    table = vialpolicy.sweep(frame((40, 10.0, 20, 10, 20, 2), demand_ratio=[1e10]))
    assert table["optimal_vaccinations"][0] == pytest.approx(one, rel=1e-9)


def test_write_files_takes_a_str_or_a_path_and_nothing_else(tmp_path):
    result = vialpolicy.evaluate(*PLAIN)
    run("vialpolicy", *PLAIN, "cli-", cwd=tmp_path)
    result.write_files(tmp_path / "folder-")  # a Path, put in front as its text
    result.write_files(str(tmp_path) + "/text-")
    # The exported names are the files written, in the usage's order.
    assert vialpolicy.RESULT_FILES == ("OptimalClose.CSV", "ExpectedVaccinations.CSV",
                                       "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV")
    assert sorted(f"cli-{name}" for name in vialpolicy.RESULT_FILES) == sorted(os.listdir(tmp_path))[:5]
    for name in vialpolicy.RESULT_FILES:
        expected = (tmp_path / f"cli-{name}").read_bytes()
        assert (tmp_path / f"folder-{name}").read_bytes() == expected
        assert (tmp_path / f"text-{name}").read_bytes() == expected
    before = sorted(os.listdir(tmp_path))
    (tmp_path / "a").write_text("kept\n")
    with pytest.raises(ValueError, match="NUL"):
        result.write_files(str(tmp_path / "a\0b"))
    with pytest.raises(ValueError, match="NUL"):
        result.write_files(pathlib.Path(str(tmp_path / "a\0b")))
    for wrong in (str(tmp_path / "x-").encode(), None, 7, [str(tmp_path)]):
        with pytest.raises(TypeError, match="^prefix must be a str or an os.PathLike, not "):
            result.write_files(wrong)
    assert (tmp_path / "a").read_text() == "kept\n"
    assert sorted(os.listdir(tmp_path)) == sorted(before + ["a"])


def test_a_prefix_with_a_lone_surrogate_is_the_file_name_python_makes_of_it(tmp_path):
    result = vialpolicy.evaluate(*PLAIN)
    # An undecodable byte of a file name, as os.fsdecode gives it, names that byte.
    result.write_files(str(tmp_path) + "/\udcff-")
    assert (os.fsencode(tmp_path) + b"/\xff-OptimalClose.CSV") in [
        os.fsencode(tmp_path) + b"/" + name for name in os.listdir(os.fsencode(tmp_path))]
    # Any other lone surrogate names no bytes at all.
    with pytest.raises(ValueError, match=r"cannot be a file name: it holds '\\ud800', a lone surrogate"):
        result.write_files(str(tmp_path) + "/\ud800-")


def test_errors_name_the_argument_not_the_compiled_signature():
    grid = frame((10, 20.0, 20, 10, 20, 2))
    cases = [
        (lambda: vialpolicy.sweep(grid, jobs=2**70), ValueError, r"^jobs takes a whole number of scenarios"),
        (lambda: vialpolicy.simulate(*PLAIN, horizons=2**63), ValueError,
         r"^horizons takes a whole number of horizons, 1 to 100000000$"),
        (lambda: vialpolicy.simulate(*PLAIN, policy="\ud800"), ValueError, r"^policy takes optimal, greedy"),
        (lambda: vialpolicy.sweep(None), TypeError, r"^grid takes a pandas DataFrame"),
        (lambda: vialpolicy.sweep(pd.DataFrame()), ValueError, r"^the grid has no columns: it needs sessions"),
        (lambda: vialpolicy.evaluate(10, 10**400, 20, 10, 20, 2), ValueError,
         r"^demand takes a finite number, not a whole number of 401 digits$"),
    ]
    for call, error, message in cases:
        with pytest.raises(error, match=message) as raised:
            call()
        assert "incompatible function arguments" not in str(raised.value)


def test_a_label_utf8_cannot_hold_is_carried_through_as_given():
    grid = frame((10, 20.0, 20, 10, 20, 2), (3, 9.0, 2, 3, 6, 2), clinic=["north\ud800", "south"])
    table = vialpolicy.sweep(grid)
    assert list(table["clinic"]) == ["north\ud800", "south"]
    expected = vialpolicy.sweep(grid.assign(clinic=["north", "south"]))
    pd.testing.assert_frame_equal(table.drop(columns="clinic"), expected.drop(columns="clinic"))
