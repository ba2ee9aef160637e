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
