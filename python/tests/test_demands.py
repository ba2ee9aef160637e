"""demands() and sweep(demand_range=...): the advice at other true demands
against the programs' own figures (the calculator's run at that demand for
the optimal policy and always opening, the report's table for the rest),
and the robust rule against the sweep's columns."""

import re

import pandas as pd
import pytest

import vialpolicy
from conftest import run

CLINIC = (20, 400, 60, 10, 40, 4)


def test_each_true_demand_is_the_calculators_run_there(tmp_path):
    frame = vialpolicy.demands(*CLINIC, demand_range=(0.8, 1.2))
    assert list(frame["share"]) == [0.8, 0.9, 1.0, 1.1, 1.2]
    for share, optimal, always in zip(frame["share"], frame["optimal"], frame["always_open"]):
        demand = CLINIC[1] * share
        result = vialpolicy.evaluate(CLINIC[0], demand, *CLINIC[2:])
        assert optimal == result.optimal_vaccinations
        assert always == result.greedy_vaccinations
    assert (frame["planned_optimal"] <= frame["optimal"]).all()
    worst = frame.attrs["worst_shares"]
    assert worst["robust"] == min(frame["robust"] / frame["optimal"])
    assert worst["robust"] >= worst["best_last_slot"]


def test_the_report_and_the_sweep_give_the_same_figures(tmp_path):
    frame = vialpolicy.demands(*CLINIC)
    run("vialpolicy-report", *CLINIC, "r-", cwd=tmp_path)
    page = (tmp_path / "r-Report.html").read_text()
    section = page[page.index('id="demand-robustness"'):]
    assert f'data-robust-slot="{frame.attrs["robust_last_slot"]}"' in section
    for share, planned in zip(frame["share"], frame["planned_optimal"]):
        text = repr(share).removesuffix(".0")  # the page's shortest text of the share
        row = re.search(r'<tr data-share="' + re.escape(text) + r'">(.*?)</tr>', section).group(1)
        cell = re.search(r'data-advice="planned-optimal" data-value="([^"]+)"', row).group(1)
        assert float(cell) == planned
    grid = pd.DataFrame([dict(zip(vialpolicy.GRID_COLUMNS, CLINIC))])
    table = vialpolicy.sweep(grid, rules=True, demand_range="0.7,1.3")
    # The table's own columns, then the column of refusals, empty here.
    assert list(table.columns[-5:]) == list(vialpolicy.sweep_result_columns(True, False, True)[-4:]) + ["refused"]
    assert table["refused"].isna().all()
    assert table["robust_last_slot"][0] == frame.attrs["robust_last_slot"]
    assert table["robust_worst_share"][0] == frame.attrs["worst_shares"]["robust"]
    assert table["optimal_worst_share"][0] == frame.attrs["worst_shares"]["planned_optimal"]
    assert table["best_last_slot_worst_share"][0] == frame.attrs["worst_shares"]["best_last_slot"]


@pytest.mark.parametrize("demand_range, words", [
    ("1.3,0.7", "0 < LOW <= HIGH"),
    ("0,1", "0 < LOW <= HIGH"),
    ("a,b", "two decimal numbers"),
    ((0.7, 3.0), "at 2.1 times the expected patients"),
])
def test_a_range_the_model_cannot_take_is_refused(demand_range, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        vialpolicy.demands(*CLINIC, demand_range=demand_range)
