"""A session-demand pattern shorter than the horizon: the list written out."""
import numpy as np
import pandas as pd
import pytest

import vialpolicy

CLINIC = (10, 60, 20, 5, 12, 2)
PATTERN = [1, 1, 1, 2]
# The pattern over 10 sessions, its last repetition cut short.
WRITTEN_OUT = [1, 1, 1, 2, 1, 1, 1, 2, 1, 1]


def test_a_pattern_gives_the_tables_of_the_list_written_out():
    short = vialpolicy.evaluate(*CLINIC, session_demand=PATTERN)
    long = vialpolicy.evaluate(*CLINIC, session_demand=WRITTEN_OUT)
    for table in ("expected_vaccinations", "greedy_expected_vaccinations", "close_threshold"):
        assert np.array_equal(getattr(short, table), getattr(long, table)), table
    # And not those of the even spread.
    even = vialpolicy.evaluate(*CLINIC)
    assert not np.array_equal(short.expected_vaccinations, even.expected_vaccinations)


def test_a_pattern_in_the_grid_is_the_list_written_out():
    grid = pd.DataFrame({name: [value, value] for name, value in zip(vialpolicy.GRID_COLUMNS, CLINIC)})
    table = vialpolicy.sweep(grid.assign(session_demand=[PATTERN, WRITTEN_OUT]))
    results = [column for column in table.columns if column not in grid.columns and column not in ("session_demand", "row")]
    assert table.loc[0, results].tolist() == table.loc[1, results].tolist()


def test_a_list_longer_than_the_horizon_is_refused_by_its_keyword():
    with pytest.raises(ValueError, match=r"^session_demand \(session demand\) has 11 numbers; accepted: one number "
                                         r"per session, or a shorter pattern repeated over the sessions \(at most 10\)$"):
        vialpolicy.evaluate(*CLINIC, session_demand=[1] * 11)


def test_vials_to_order_are_the_pages_and_the_programs(tmp_path):
    import subprocess
    from conftest import program

    result = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    # The page's answers for this clinic (tests/web/unit/vials-to-order-cases.txt).
    assert result.vials_to_order() == {"optimal": 20, "greedy": None}
    assert result.vials_to_order("0.5") == {"optimal": 10, "greedy": 11}
    assert result.vials_to_order(0.9) == {"optimal": 18, "greedy": 20}
    said = subprocess.run([program("vialpolicy"), "20", "150", "20", "10", "16", "2", "x-", "--quiet",
                           "--target-share", "0.5"], cwd=tmp_path, capture_output=True, text=True, check=True).stdout
    assert said == ("Vials to order for 0.5 of the 150 expected patients: 10 with the optimal policy, "
                    "11 always opening\n")
    for refused in ("0", "1.5", "95%"):
        with pytest.raises(ValueError, match=r"^target_share takes a share above 0 and at most 1"):
            result.vials_to_order(refused)
    with pytest.raises(TypeError):
        result.vials_to_order(True)
