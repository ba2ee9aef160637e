"""sweep(), simulate() and rules() against the programs' tables."""

import io

import numpy as np
import pandas as pd
import pytest

import vialpolicy
from conftest import SOURCE, run, scenarios


def sweep_table(grid_path, tmp_path, *options):
    run("vialpolicy-sweep", grid_path, "out.csv", "--jobs", "2", *options, cwd=tmp_path)
    return pd.read_csv(tmp_path / "out.csv", float_precision="round_trip", keep_default_na=False, na_values=[""])


def assert_same_results(ours, theirs, rules=False, priced=False):
    # Every row evaluated: the column of refusals holds nothing.
    assert ours["refused"].isna().all()
    ours = ours.drop(columns="refused")
    assert list(ours.columns) == list(theirs.columns)
    assert (ours["row"].to_numpy() == theirs["row"].to_numpy()).all()
    names = vialpolicy.sweep_result_columns(rules, priced)
    assert list(ours.columns[-len(names):]) == list(names)
    for name in names:
        # The same doubles: the CSV's shortest texts read back exactly.
        assert ours[name].to_numpy().tobytes() == theirs[name].to_numpy().astype(ours[name].dtype).tobytes(), name


def test_sweep_of_the_vial_size_example_equals_the_programs_table(tmp_path):
    grid_path = SOURCE / "examples" / "vial-size-grid.csv"
    ours = vialpolicy.sweep(pd.read_csv(grid_path), jobs=2)
    assert_same_results(ours, sweep_table(grid_path, tmp_path))
    assert list(ours["clinic"]) == ["riverside"] * 5
    ours = vialpolicy.sweep(pd.read_csv(grid_path), jobs=2, rules=True, price_per_dose=2.5)
    assert_same_results(ours, sweep_table(grid_path, tmp_path, "--rules", "--price-per-dose", "2.5"), True, True)
    assert ours["best_last_slot"].dtype.kind == "i"


def test_sweep_with_option_columns_equals_the_programs_table(tmp_path):
    # Each row its own options, blank cells the defaults, a price for some
    # rows only (the others' costs empty), and the sweep's price for rows
    # without one.
    grid = pd.DataFrame({
        "clinic": ["a", "b", "c", "d"],
        "sessions": [20, 20, 3, 20], "demand": [150, 150.5, 12, 150], "vials": [20, 20, 4, 20],
        "vial_size": [10, 10, 5, 10], "slots": [16, 16, 8, 16], "opening_slots": [2, 2, 1, 2],
        "return_probability": [0.5, None, None, 0.25],
        "demand_ratio": [None, 1.02, None, None],
        "opening_weight": [None, None, 1.2, 1.5],
        "session_demand": [None, None, "1,1,1.5", None],
        "price_per_dose": [None, 1.25, 0.1, None],
    })
    grid_path = tmp_path / "grid.csv"
    grid.to_csv(grid_path, index=False)
    for rules, options in ((False, ()), (True, ("--rules",))):
        ours = vialpolicy.sweep(grid, rules=rules)
        theirs = sweep_table(grid_path, tmp_path, *options)
        assert_same_results(ours, theirs, rules, True)
        assert ours["optimal_cost_per_vaccination"].isna().tolist() == [True, False, False, True]
    ours = vialpolicy.sweep(grid.assign(session_demand=[None, None, [1, 1, 1.5], None]), price_per_dose=3)
    assert_same_results(ours, sweep_table(grid_path, tmp_path, "--price-per-dose", "3"), False, True)
    assert not ours["optimal_cost_per_vaccination"].isna().any()
    # Each option reaches its row: the rows equal evaluate() with the same options.
    figures = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, return_probability=0.25, opening_weight=1.5,
                                  price_per_dose=3)
    assert ours["optimal_vaccinations"][3] == figures.optimal_vaccinations
    assert ours["optimal_cost_per_vaccination"][3] == figures.optimal_cost_per_vaccination
    shaped = vialpolicy.evaluate(3, 12, 4, 5, 8, 1, opening_weight=1.2, session_demand=[1, 1, 1.5])
    assert ours["greedy_unvaccinated"][2] == shaped.greedy_unvaccinated


def test_sweep_of_every_scenario_equals_the_programs_table(tmp_path):
    runs = [run for run in scenarios() if run[4] > 0 or run[0] == 0]
    grid = pd.DataFrame(runs, columns=list(vialpolicy.GRID_COLUMNS))
    grid_path = tmp_path / "grid.csv"
    grid.to_csv(grid_path, index=False)
    ours = vialpolicy.sweep(grid.to_dict("list"))
    assert_same_results(ours, sweep_table(grid_path, tmp_path))


def test_sweep_reads_text_cells_as_the_program_does():
    numbers = vialpolicy.sweep(pd.DataFrame({"sessions": [20], "demand": [150.0], "vials": [20],
                                             "vial_size": [10], "slots": [16], "opening_slots": [2]}))
    texts = vialpolicy.sweep(pd.DataFrame({"sessions": ["20"], "demand": ["1.5e2"], "vials": ["20abc"],
                                           "vial_size": ["10.7"], "slots": ["16"], "opening_slots": ["2"]}))
    for name in vialpolicy.sweep_result_columns():
        assert numbers[name][0] == texts[name][0]


def test_sweep_figures_are_evaluates():
    table = vialpolicy.sweep(pd.read_csv(SOURCE / "examples" / "vial-size-grid.csv"))
    row = table.iloc[3]
    result = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    assert row.optimal_vaccinations == result.optimal_vaccinations
    assert row.greedy_wastage_rate == result.greedy_wastage_rate


def test_simulation_equals_the_programs_rows(tmp_path):
    for policy in ("optimal", "greedy", "last-slot=9", "min-use=0.5"):
        completed = run("vialpolicy-simulate", 20, 150, 20, 10, 16, 2, "sim-", "--horizons", 3000,
                        "--policy", policy, "--seed", 7, cwd=tmp_path)
        frame = vialpolicy.simulate(20, 150, 20, 10, 16, 2, horizons=3000, seed=7, policy=policy, threads=2)
        theirs = pd.read_csv(tmp_path / "sim-Simulation.CSV", dtype={"stock_out_session": "Int32"})
        pd.testing.assert_frame_equal(frame, theirs, check_dtype=False)
        assert frame.attrs["summary"] == completed.stdout


def test_simulation_with_deliveries_equals_the_programs(tmp_path):
    completed = run("vialpolicy-simulate", 20, 150, 4, 10, 16, 2, "sim-", "--horizons", 2000, "--seed", 3,
                    "--deliveries", "0,0,0,4", "--storage-limit", "6", cwd=tmp_path)
    frame = vialpolicy.simulate(20, 150, 4, 10, 16, 2, horizons=2000, seed=3, threads=2, deliveries=[0, 0, 0, 4],
                                storage_limit=6)
    theirs = pd.read_csv(tmp_path / "sim-Simulation.CSV", dtype={"stock_out_session": "Int32"})
    pd.testing.assert_frame_equal(frame, theirs, check_dtype=False)
    assert frame.attrs["summary"] == completed.stdout
    assert "sessions opened with no vial in stock (a stock-out), share of the horizons:" in completed.stdout


def test_simulation_summary_gives_the_printed_summary_as_numbers(tmp_path):
    import math
    completed = run("vialpolicy-simulate", 20, 150, 20, 10, 16, 2, "sim-", "--horizons", 2001, "--policy", "greedy",
                    cwd=tmp_path)
    frame = vialpolicy.simulate(20, 150, 20, 10, 16, 2, horizons=2001, policy="greedy")
    summary = vialpolicy.simulation_summary(frame)
    assert list(summary.index) == ["vaccinations", "vials_opened", "doses_wasted", "turned_away", "stock_out_session"]
    assert list(summary.columns) == ["horizons", "mean", "std_error", "percentile_5", "median", "percentile_95"]
    printed = {}
    for line in completed.stdout.splitlines():
        words = line.rsplit(None, 5)
        if len(words) == 6 and words[0].strip() in ("vaccinations", "vials opened", "doses wasted", "turned away",
                                                    "stock-out session"):
            printed[words[0].strip().replace(" ", "_").replace("-", "_")] = words[1:]
    for name, (mean, error, p5, p50, p95) in printed.items():
        at = lambda column: summary.at[name, column]  # noqa: E731
        assert (f"{at('mean'):.4f}", f"{at('std_error'):.4f}") == (mean, error), name
        assert [str(at("percentile_5")), str(at("median")), str(at("percentile_95"))] == [p5, p50, p95], name
    assert f"wastage factor      {summary.attrs['wastage_factor']:.4f}" in completed.stdout
    assert f"not vaccinated      {summary.attrs['unvaccinated']:.4f}" in completed.stdout
    # Worked from the horizons themselves: the mean of whole numbers, the
    # sample's standard error, the nearest ranks.
    for name in ("vaccinations", "doses_wasted", "turned_away"):
        values = sorted(int(v) for v in frame[name])
        n = len(values)
        assert summary.loc[name, "horizons"] == n
        assert summary.loc[name, "mean"] == sum(values) / n
        assert summary.loc[name, "std_error"] == pytest.approx(np.std(values, ddof=1) / math.sqrt(n), rel=1e-12)
        for column, percent in (("percentile_5", 5), ("median", 50), ("percentile_95", 95)):
            assert summary.loc[name, column] == values[math.ceil(percent * n / 100) - 1], (name, column)
    outs = frame["stock_out_session"].dropna()
    assert summary.at["stock_out_session", "horizons"] == len(outs) > 0
    assert len(printed) == 5
    assert summary.attrs["unvaccinated"] == 150 - frame["vaccinations"].sum() / 2001
    # Simulation.CSV as pandas reads it gives the same figures, told the vial size and the demand.
    again = vialpolicy.simulation_summary(pd.read_csv(tmp_path / "sim-Simulation.CSV"), vial_size=10, demand=150)
    pd.testing.assert_frame_equal(again, summary)
    assert again.attrs == summary.attrs
    # Without a stock-out, and without the vial size or the demand.
    lasting = vialpolicy.simulate(2, 3, 20, 10, 16, 2, horizons=50)
    quiet = vialpolicy.simulation_summary(lasting.drop(columns="horizon").assign(), vial_size=None)
    assert quiet.loc["stock_out_session", "horizons"] == 0
    assert quiet.loc["stock_out_session", ["percentile_5", "median", "percentile_95"]].isna().all()
    bare = pd.DataFrame({name: lasting[name] for name in lasting.columns})
    assert vialpolicy.simulation_summary(bare).attrs == {"wastage_factor": None, "unvaccinated": None}
    with pytest.raises(ValueError, match="^the horizons lack the column turned_away$"):
        vialpolicy.simulation_summary(frame.drop(columns="turned_away"))


def test_rules_against_the_sweep_and_the_two_policies():
    table = vialpolicy.rules(20, 150, 20, 10, 16, 2)
    result = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    by_policy = table.set_index("policy")
    assert by_policy.loc["optimal", "vaccinations"] == result.optimal_vaccinations
    assert by_policy.loc["greedy", "vials_opened"] == result.greedy_vials_opened
    # Opening up to the last slot is the greedy policy, bit for bit.
    assert by_policy.loc["last-slot=16", "vaccinations"] == result.greedy_vaccinations
    assert list(table["policy"][2:17]) == [f"last-slot={c}" for c in range(2, 17)]
    assert list(table["policy"][17:]) == ["min-use=0", "min-use=0.25", "min-use=0.5", "min-use=0.75", "min-use=1"]
    best = table[table["best"]]
    assert len(best) == 1
    sweep = vialpolicy.sweep(pd.DataFrame({"sessions": [20], "demand": [150], "vials": [20], "vial_size": [10],
                                           "slots": [16], "opening_slots": [2]}), rules=True)
    assert best["last_slot"].iloc[0] == sweep["best_last_slot"][0] == 11
    assert best["vaccinations"].iloc[0] == sweep["best_last_slot_vaccinations"][0]
    assert best["doses_wasted"].iloc[0] == sweep["best_last_slot_doses_wasted"][0]
    assert best["wastage_factor"].iloc[0] == sweep["best_last_slot_wastage_factor"][0]
    assert best["unvaccinated"].iloc[0] == sweep["best_last_slot_unvaccinated"][0]
    assert "cost_per_vaccination" not in table
    priced = vialpolicy.rules(20, 150, 20, 10, 16, 2, price_per_dose=2.5).set_index("policy")
    priced_sweep = vialpolicy.sweep(sweep[list(vialpolicy.GRID_COLUMNS)], rules=True, price_per_dose=2.5)
    for policy, column in (("optimal", "optimal"), ("greedy", "greedy"), (f"last-slot=11", "best_last_slot")):
        assert priced.loc[policy, "cost_per_vaccination"] == priced_sweep[f"{column}_cost_per_vaccination"][0]
        assert priced.loc[policy, "cost_of_doses_wasted"] == priced_sweep[f"{column}_cost_of_doses_wasted"][0]
    last_slots = table[table["kind"] == "last-slot"]
    assert (last_slots["vaccinations"] <= result.optimal_vaccinations + 1e-9).all()
    assert best["vaccinations"].iloc[0] == last_slots["vaccinations"].max()


def test_a_demand_in_its_last_bit_reaches_the_model_as_the_program_reads_it(tmp_path):
    # The next double above 150: a module that passed the demand on with
    # fewer digits than it takes to read back exactly would evaluate 150.
    demand = float.fromhex("0x1.2c00000000001p+7")
    grid_path = tmp_path / "grid.csv"
    grid_path.write_text("sessions,demand,vials,vial_size,slots,opening_slots\n"
                         "20,150.00000000000003,20,10,16,2\n20,150,20,10,16,2\n")
    theirs = sweep_table(grid_path, tmp_path)
    assert theirs["optimal_vaccinations"][0] != theirs["optimal_vaccinations"][1]
    ours = vialpolicy.sweep(pd.DataFrame({"sessions": [20, 20], "demand": [demand, 150.0], "vials": [20, 20],
                                          "vial_size": [10, 10], "slots": [16, 16], "opening_slots": [2, 2]}))
    assert_same_results(ours, theirs)
    assert vialpolicy.evaluate(20, demand, 20, 10, 16, 2).optimal_vaccinations == theirs["optimal_vaccinations"][0]
