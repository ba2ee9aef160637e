"""Refusals: the command line's reasons as ValueError, a run too large for
memory as MemoryError, wrong types as TypeError."""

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


@pytest.mark.parametrize("options, name", [
    (dict(return_probability=1.5), "return_probability"),
    (dict(return_probability=float("nan")), "return_probability"),
    (dict(demand_ratio=0.0), "demand_ratio"),
    (dict(demand_ratio=float("inf")), "demand_ratio"),
    (dict(opening_weight=-1.0), "opening_weight"),
])
def test_options_outside_their_range(options, name):
    with pytest.raises(ValueError, match=f"^{name} "):
        vialpolicy.evaluate(20, 150, 20, 10, 16, 2, **options)


def test_demand_that_a_growing_profile_cannot_hold():
    # 150 patients fit 20 sessions of 16 slots evenly, not when the last
    # sessions get many times the first's.
    with pytest.raises(ValueError, match=r"argument 2 \(total demand\)"):
        vialpolicy.evaluate(20, 150, 20, 10, 16, 2, demand_ratio=1.5)


def test_session_demand_is_not_taken_yet():
    with pytest.raises(NotImplementedError):
        vialpolicy.evaluate(2, 10, 5, 2, 8, 1, session_demand=[4, 6])


@pytest.mark.parametrize("arguments", [(2.5, 10, 5, 2, 8, 1), (2, "10", 5, 2, 8, 1), (2, 10, 5, True, 8, 1)])
def test_wrong_types(arguments):
    with pytest.raises(TypeError):
        vialpolicy.evaluate(*arguments)


def test_tables_beyond_memory_raise_memory_error():
    with pytest.raises(MemoryError, match="memory"):
        vialpolicy.evaluate(100000, 1000, 2000000000, 10, 16, 2)


def test_sweep_names_the_refused_row_and_evaluates_nothing():
    grid = pd.DataFrame({"sessions": [20, 20, 20], "demand": [150, 150, 150], "vials": [20, 20, 20],
                         "vial_size": [10, 0, -1], "slots": [16, 16, 16], "opening_slots": [2, 2, 2]})
    with pytest.raises(ValueError, match=r"^row 1: column vial_size \(doses per vial\) is read as 0; "
                                         r"accepted: 1 or more \(and 1 more row refused\)$"):
        vialpolicy.sweep(grid)
    with pytest.raises(ValueError, match="no column slots"):
        vialpolicy.sweep(grid.drop(columns="slots"))
    with pytest.raises(ValueError, match="row 0: no value in column demand"):
        vialpolicy.sweep(grid.assign(demand=[None, 150, 150]).iloc[:1])


def test_simulate_refusals():
    with pytest.raises(ValueError, match="^policy takes"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, policy="sometimes")
    with pytest.raises(ValueError, match="last-slot=C takes a slot from the opening slots, 2, to the slots"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, policy="last-slot=17")
    with pytest.raises(ValueError, match="^horizons"):
        vialpolicy.simulate(20, 150, 20, 10, 16, 2, horizons=0)
