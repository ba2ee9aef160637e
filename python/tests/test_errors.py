"""Refusals: the command line's reasons as ValueError, a run too large for
memory as MemoryError, wrong types as TypeError."""

import os
import re
import subprocess

import pandas as pd
import pytest

import vialpolicy
from conftest import program

REFUSED = [
    # (sessions, demand, vials, vial_size, slots, opening_slots), the calculator's arguments
    (20, 150, 20, 0, 16, 2),
    (-1, 150, 20, 10, 16, 2),
    (20, -1.0, 20, 10, 16, 2),
    (20, 150, -3, 10, 16, 2),
    (20, 150, 20, 10, 16, 17),
    (20, 400, 20, 10, 16, 2),
    (20, 150, 20, 10, 0, 0),
    (1, 10, 5, 2, 1500, 0),
]


@pytest.mark.parametrize("parameters", REFUSED, ids=str)
def test_value_error_carries_the_command_lines_message(parameters, tmp_path):
    completed = subprocess.run([program("vialpolicy"), *map(str, parameters), "x-"], cwd=tmp_path,
                               capture_output=True, text=True)
    assert completed.returncode == 2
    message = completed.stderr.strip()
    assert message.startswith("vialpolicy: ")
    with pytest.raises(ValueError) as refused:
        vialpolicy.evaluate(*parameters)
    assert str(refused.value) == message[len("vialpolicy: "):]


def test_vial_size_zero_is_refused_with_its_words():
    with pytest.raises(ValueError, match=r"^argument 4 \(doses per vial\) is read as 0; accepted: 1 or more$"):
        vialpolicy.evaluate(52, 2000, 150, 0, 96, 10)


def calculator_refusal(arguments, tmp_path):
    """The calculator's one line of refusal for these words, without its name."""
    completed = subprocess.run([program("vialpolicy"), *map(str, arguments)], cwd=tmp_path, capture_output=True,
                               text=True)
    assert completed.returncode == 2
    line = completed.stderr.splitlines()[0]
    assert line.startswith("vialpolicy: ")
    return line[len("vialpolicy: "):]


PLAIN = (20, 150, 20, 10, 16, 2)

OPTIONS_REFUSED = [
    # (keyword arguments, the same options on the calculator's command line)
    (dict(return_probability=1.5), ["--return-probability", "1.5"]),
    (dict(return_probability=float("nan")), ["--return-probability", "nan"]),
    (dict(demand_ratio=0.0), ["--demand-ratio", "0.0"]),
    (dict(demand_ratio=float("inf")), ["--demand-ratio", "inf"]),
    (dict(opening_weight=-1.0), ["--opening-weight", "-1.0"]),
    (dict(opening_weight=0.0), ["--opening-weight", "0.0"]),
    (dict(price_per_dose=-0.5), ["--price-per-dose", "-0.5"]),
    (dict(session_demand=[1, -2] + [1] * 18), ["--session-demand", ",".join(["1.0", "-2.0"] + ["1.0"] * 18)]),
    (dict(session_demand=[0] * 20), ["--session-demand", ",".join(["0.0"] * 20)]),
    (dict(session_demand=[]), ["--session-demand", ""]),
    # Checked with the six numbers: the calculator's findings on the whole.
    (dict(session_demand=[1] * 21), ["--session-demand", ",".join(["1.0"] * 21)]),
    (dict(session_demand=[1] * 20, demand_ratio=1.1), ["--demand-ratio", "1.1", "--session-demand", ",".join(["1.0"] * 20)]),
    (dict(demand_ratio=1.5), ["--demand-ratio", "1.5"]),
    (dict(opening_weight=9.0), ["--opening-weight", "9.0"]),
    (dict(keep_open=-1), ["--keep-open", "-1"]),
    (dict(keep_open=2**31), ["--keep-open", "2147483648"]),
    (dict(deliveries=[-1]), ["--deliveries", "-1"]),
    (dict(deliveries=[1] * 21), ["--deliveries", ",".join(["1"] * 21)]),
    (dict(storage_limit=19), ["--storage-limit", "19"]),
]


def in_keywords(line):
    """The command line's message in Python's words: each option by its keyword."""
    for name in vialpolicy.GRID_OPTION_COLUMNS:
        line = re.sub("--" + name.replace("_", "-") + r"(?![a-z-])", name, line)
    return line


@pytest.mark.parametrize("options, words", OPTIONS_REFUSED, ids=str)
def test_options_are_refused_with_the_command_lines_message(options, words, tmp_path):
    expected = in_keywords(calculator_refusal([*PLAIN, "x-", *words], tmp_path))
    assert "--" not in expected
    for function in (vialpolicy.evaluate, vialpolicy.rules, vialpolicy.simulate):
        with pytest.raises(ValueError) as refused:
            function(*PLAIN, **options)
        assert str(refused.value) == expected, function.__name__


def test_demand_that_a_growing_profile_cannot_hold():
    # 150 patients fit 20 sessions of 16 slots evenly, not when the last
    # sessions get many times the first's.
    with pytest.raises(ValueError, match=r"^demand_ratio takes the opening slot probability of session 18 "):
        vialpolicy.evaluate(20, 150, 20, 10, 16, 2, demand_ratio=1.5)


@pytest.mark.parametrize("session_demand", ["4,6", 4, [4, "6"], [True, 1], {1: 4, 2: 6}, {4, 6}, frozenset({4, 6})])
def test_session_demand_is_a_sequence_of_numbers(session_demand):
    with pytest.raises(TypeError):
        vialpolicy.evaluate(2, 10, 5, 2, 8, 1, session_demand=session_demand)


@pytest.mark.parametrize("arguments", [(2.5, 10, 5, 2, 8, 1), (2, "10", 5, 2, 8, 1), (2, 10, 5, True, 8, 1)])
def test_wrong_types(arguments):
    with pytest.raises(TypeError):
        vialpolicy.evaluate(*arguments)


@pytest.mark.parametrize("keep_open", [1.5, 3.0, "3", True, None])
def test_keep_open_is_a_whole_number(keep_open):
    with pytest.raises(TypeError, match="keep_open"):
        vialpolicy.evaluate(2, 10, 5, 2, 8, 1, keep_open=keep_open)


def test_tables_beyond_memory_raise_memory_error():
    with pytest.raises(MemoryError, match="memory"):
        vialpolicy.evaluate(100000, 1000, 2000000000, 10, 16, 2)


def test_sweep_with_errors_raise_names_the_refused_row_and_evaluates_nothing():
    grid = pd.DataFrame({"sessions": [20, 20, 20], "demand": [150, 150, 150], "vials": [20, 20, 20],
                         "vial_size": [10, 0, -1], "slots": [16, 16, 16], "opening_slots": [2, 2, 2]})
    with pytest.raises(ValueError, match=r"^row 1: column vial_size \(doses per vial\) is read as 0; "
                                         r"accepted: 1 or more \(and 1 more row refused\)$"):
        vialpolicy.sweep(grid, errors="raise")
    for errors in ("keep", "raise"):
        with pytest.raises(ValueError, match=r"^the grid's line 1: no column named slots"):
            vialpolicy.sweep(grid.drop(columns="slots"), errors=errors)
        with pytest.raises(ValueError, match="^the grid's line 1: the column best_last_slot is one the sweep writes"):
            vialpolicy.sweep(grid.iloc[:1].assign(best_last_slot=3), errors=errors)
    with pytest.raises(ValueError, match="row 0: no value in column demand"):
        vialpolicy.sweep(grid.assign(demand=[None, 150, 150]).iloc[:1], errors="raise")
    with pytest.raises(ValueError, match="^the grid's column refused is one sweep\\(\\) writes itself"):
        vialpolicy.sweep(grid.iloc[:1].assign(refused="no"))
    with pytest.raises(ValueError, match='^errors takes "keep" or "raise", not \'ignore\'$'):
        vialpolicy.sweep(grid.iloc[:1], errors="ignore")
    # The grid's option columns and the price are read as the sweep reads them.
    with pytest.raises(ValueError, match=r"^row 1: column demand_ratio \(demand ratio\) is read as 0; "):
        vialpolicy.sweep(grid.iloc[:2].assign(vial_size=[10, 10], demand_ratio=[None, 0]), errors="raise")


def test_sweep_keeps_the_good_rows_and_gives_the_refusals_in_a_column(tmp_path):
    # As vialpolicy-sweep: the good rows evaluated, each refused one named
    # with the program's reason; here every row of the grid comes back in
    # its place, the refused ones without figures.
    grid = pd.DataFrame({"clinic": ["a", "b", "c", "d"], "sessions": [20, 20, 20, 100000],
                         "demand": [150, 150, 150, 10], "vials": [20, 20, 20, 1000000],
                         "vial_size": [10, 0, 5, 10], "slots": [16, 16, 16, 100], "opening_slots": [2, 2, 2, 0]})
    table = vialpolicy.sweep(grid, rules=True, jobs=2)
    assert list(table.columns) == (["row"] + list(grid.columns) + list(vialpolicy.sweep_result_columns(True))
                                   + ["refused"])
    assert list(table["row"]) == [0, 1, 2, 3]
    assert list(table["clinic"]) == ["a", "b", "c", "d"]
    assert table["refused"][0] is None and table["refused"][2] is None
    assert table["refused"][1] == "column vial_size (doses per vial) is read as 0; accepted: 1 or more"
    assert table["refused"][3].startswith("not enough memory: the tables of this run need ")
    assert table.loc[[1, 3], "optimal_vaccinations"].isna().all()
    assert str(table["best_last_slot"].dtype) == "Int64" and table["best_last_slot"].isna().tolist() == [
        False, True, False, True]
    # The good rows are the program's figures, bit for bit.
    good = vialpolicy.sweep(grid.iloc[[0, 2]], rules=True)
    for name in vialpolicy.sweep_result_columns(True):
        assert table.loc[[0, 2], name].to_numpy(dtype="float64").tobytes() == \
            good[name].to_numpy(dtype="float64").tobytes(), name
    assert good["refused"].isna().all() and good["best_last_slot"].dtype.kind == "i"
    # A list cell that is a set or a mapping has no order of sessions.
    with pytest.raises(TypeError, match=r"^row 0: column session_demand: a cell of numbers must be a sequence"):
        vialpolicy.sweep(grid.iloc[:1].assign(session_demand=[{1: 3, 2: 1}]))
    with pytest.raises(MemoryError, match=r"^row 1: not enough memory: the tables of this run need "):
        vialpolicy.sweep(grid.iloc[[0, 3]], errors="raise")
    with pytest.raises(ValueError, match=r"^--price-per-dose takes a number, 0 or more; read: -1.0$"):
        vialpolicy.sweep(grid.iloc[:1], price_per_dose=-1)


def test_simulate_refusals():
    with pytest.raises(ValueError, match="^policy takes"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, policy="sometimes")
    with pytest.raises(ValueError, match="last-slot=C takes a slot from the opening slots, 2, to the slots"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, policy="last-slot=17")
    with pytest.raises(ValueError, match="^horizons"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, horizons=0)


def test_sweep_under_an_address_space_limit_evaluates_every_row_that_fits_alone():
    # The interpreter, numpy and pandas map much of the room; the sweep's
    # workers are as many as leave room for the scenarios, and every run
    # gives the whole table.
    import resource
    import sys

    script = ("import pandas as pd, vialpolicy\n"
              "g = pd.DataFrame([dict(sessions=52, demand=2000, vials=150, vial_size=20, slots=96,"
              " opening_slots=10)] * 24)\n"
              "t = vialpolicy.sweep(g, rules=True, jobs=15, errors='raise')\n"
              "print(len(t), t['optimal_vaccinations'].nunique(), t['best_last_slot'].nunique())\n")

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (900_000 * 1024, 900_000 * 1024))

    for _ in range(2):
        done = subprocess.run([sys.executable, "-c", script], preexec_fn=limit, capture_output=True, text=True,
                              timeout=120, env=os.environ)
        assert done.returncode == 0, done.stderr[-2000:]
        assert done.stdout.split() == ["24", "1", "1"]
