"""evaluate(): every array against the calculator's five files, and the
files the module writes against the calculator's, byte for byte."""

import numpy as np
import pytest

import vialpolicy
from conftest import run, scenarios

FILES = {
    "OptimalClose.CSV": "close_threshold",
    "ExpectedVaccinations.CSV": "expected_vaccinations",
    "GreedyExpectedVaccinations.CSV": "greedy_expected_vaccinations",
    "ExpectedOpen.CSV": "expected_vials_opened",
    "GreedyExpectedOpen.CSV": "greedy_expected_vials_opened",
}


def six_digit_rows(array, first_row_only):
    """The array in the files' layout: a row per session, stocks from all
    vials down to 1, each value as %g with six significant digits."""
    rows = array[:1] if first_row_only else array
    return [[format(value, "d" if array.dtype.kind == "i" else ".6g") for value in row[:0:-1]] for row in rows]


def file_rows(text):
    return [line.split(",")[:-1] for line in text.split("\n") if line]


@pytest.mark.parametrize("parameters", scenarios() + [(52, 2000.0, 150, 20, 96, 10)], ids=str)
def test_arrays_and_files_equal_the_calculators(parameters, tmp_path):
    sessions, demand, vials, vial_size, slots, opening_slots = parameters
    run("vialpolicy", *parameters, "cli-", cwd=tmp_path)
    result = vialpolicy.evaluate(sessions, demand, vials, vial_size, slots, opening_slots)
    result.write_files(str(tmp_path / "py-"))
    for name, attribute in FILES.items():
        array = getattr(result, attribute)
        assert array.shape == (sessions, vials + 1)
        assert array.dtype == (np.int32 if name == "OptimalClose.CSV" else np.float64)
        assert not array[:, 0].any(), "the empty stock holds zeros"
        expected = (tmp_path / f"cli-{name}").read_bytes()
        assert (tmp_path / f"py-{name}").read_bytes() == expected, name
        if vials > 0 and sessions > 0:
            assert six_digit_rows(array, name.startswith("GreedyExpectedVaccinations")) == file_rows(
                expected.decode()), name


def test_full_stock_figures_are_row_zero_and_add_up():
    result = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    assert result.optimal_vaccinations == result.expected_vaccinations[0, 20]
    assert result.greedy_vaccinations == result.greedy_expected_vaccinations[0, 20]
    assert result.optimal_vials_opened == result.expected_vials_opened[0, 20]
    assert result.optimal_doses_wasted == 10 * result.optimal_vials_opened - result.optimal_vaccinations
    assert result.optimal_wastage_rate == result.optimal_doses_wasted / (10 * result.optimal_vials_opened)
    # The last session's threshold is always the last slot.
    assert (result.close_threshold[-1, 1:] == 16).all()
    # The optimal policy is never worse than the greedy one.
    assert (result.expected_vaccinations >= result.greedy_expected_vaccinations - 1e-9).all()


def test_arrays_are_read_only_and_outlive_the_result():
    array = vialpolicy.evaluate(3, 12, 4, 5, 8, 0).expected_vaccinations
    with pytest.raises(ValueError):
        array[0, 1] = 1.0
    assert array[0, 4] > 0


def test_to_frame_is_tidy():
    result = vialpolicy.evaluate(3, 12, 4, 5, 8, 0)
    frame = result.to_frame()
    assert len(frame) == 3 * 5
    assert list(frame.columns) == ["session", "vials", "close_threshold", "expected_vaccinations",
                                   "expected_vials_opened", "greedy_expected_vaccinations",
                                   "greedy_expected_vials_opened"]
    row = frame[(frame.session == 2) & (frame.vials == 3)].iloc[0]
    assert row.expected_vaccinations == result.expected_vaccinations[1, 3]
    assert row.close_threshold == result.close_threshold[1, 3]


def test_threads_give_the_same_bytes():
    one = vialpolicy.evaluate(52, 2000, 150, 20, 96, 10, threads=1)
    two = vialpolicy.evaluate(52, 2000, 150, 20, 96, 10, threads=2)
    for name in FILES.values():
        assert getattr(one, name).tobytes() == getattr(two, name).tobytes()


def test_options_change_the_model_and_reduce_to_it_at_their_defaults():
    plain = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    defaults = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, return_probability=0.0, demand_ratio=1.0,
                                   opening_weight=1.0)
    assert plain.expected_vaccinations.tobytes() == defaults.expected_vaccinations.tobytes()
    returning = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, return_probability=0.5)
    # Patients turned away by a closed session who come back can only add
    # vaccinations (always opening turns patients away only once the stock
    # is gone, when coming back does not help).
    assert returning.optimal_vaccinations > plain.optimal_vaccinations
    assert returning.greedy_vaccinations == plain.greedy_vaccinations
    growing = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, demand_ratio=1.05)
    assert growing.optimal_vaccinations != plain.optimal_vaccinations
    weighted = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, opening_weight=2.0)
    assert weighted.optimal_vaccinations != plain.optimal_vaccinations


@pytest.mark.parametrize("options, words", [
    (dict(return_probability=0.3), ["--return-probability", "0.3"]),
    (dict(demand_ratio=1.02, opening_weight=1.5), ["--demand-ratio", "1.02", "--opening-weight", "1.5"]),
    (dict(session_demand=[3, 0, 1, 2.5] * 5, price_per_dose=2.0), ["--session-demand", ",".join(["3", "0", "1", "2.5"] * 5),
                                                               "--price-per-dose", "2"]),
    (dict(keep_open=3, return_probability=0.25), ["--keep-open", "3", "--return-probability", "0.25"]),
    (dict(deliveries=[0, 0, 0, 8], storage_limit=24), ["--deliveries", "0,0,0,8", "--storage-limit", "24"]),
    (dict(deliveries=np.array([0, 5]), keep_open=1), ["--deliveries", "0,5", "--keep-open", "1"]),
], ids=str)
def test_options_give_the_calculators_files_with_the_same_options(options, words, tmp_path):
    run("vialpolicy", 20, 150, 20, 10, 16, 2, "cli-", *words, cwd=tmp_path)
    vialpolicy.evaluate(20, 150, 20, 10, 16, 2, **options).write_files(str(tmp_path / "py-"))
    for name in FILES:
        assert (tmp_path / f"py-{name}").read_bytes() == (tmp_path / f"cli-{name}").read_bytes(), name
    # An option the model does not take changes nothing.
    plain = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    assert (plain.expected_vaccinations.tobytes() == vialpolicy.evaluate(20, 150, 20, 10, 16, 2, **options)
            .expected_vaccinations.tobytes()) == (set(options) <= {"price_per_dose"})


def test_deliveries_reach_the_answer_and_widen_the_tables():
    # The answer is the first session's opening with the stock and its
    # delivery; the tables run over 0 to the storage limit.
    delivered = vialpolicy.evaluate(20, 150, 0, 10, 16, 2, deliveries=[4, 0, 0, 0], storage_limit=12)
    assert delivered.expected_vaccinations.shape[1] == 13
    assert delivered.optimal_vaccinations == delivered.expected_vaccinations[0, 4]
    more = vialpolicy.evaluate(20, 150, 0, 10, 16, 2, deliveries=[5, 0, 0, 0], storage_limit=12)
    assert more.optimal_vaccinations > delivered.optimal_vaccinations
    with pytest.raises(TypeError, match="deliveries"):
        vialpolicy.evaluate(20, 150, 0, 10, 16, 2, deliveries=[1.5])


def test_planner_figures_follow_the_policies_expectations():
    result = vialpolicy.evaluate(20, 150, 20, 10, 16, 2, price_per_dose=2.5)
    doses_opened = result.optimal_vials_opened * 10
    assert result.optimal_wastage_factor == doses_opened / result.optimal_vaccinations
    assert result.greedy_unvaccinated == 150 - result.greedy_vaccinations
    assert result.optimal_cost_per_vaccination == doses_opened * 2.5 / result.optimal_vaccinations
    assert result.greedy_cost_of_doses_wasted == result.greedy_doses_wasted * 2.5
    assert vialpolicy.evaluate(20, 150, 20, 10, 16, 2).optimal_cost_per_vaccination is None


def test_figures_that_cannot_be_negative_are_not_rounding_noise_below_zero():
    # Everybody is vaccinated: rounding takes the expectation 2.1e-10 above
    # the 2,000 patients, and nobody is left unvaccinated.
    result = vialpolicy.evaluate(52, 2000, 150, 20, 96, 10)
    assert result.optimal_vaccinations > 2000
    assert result.optimal_unvaccinated == 0.0 and result.greedy_unvaccinated == 0.0
    # With 1-dose vials every dose opened is given: no dose wasted.
    one = vialpolicy.evaluate(52, 2000, 3000, 1, 96, 10)
    assert one.optimal_doses_wasted >= 0.0 and one.optimal_unvaccinated >= 0.0
    table = vialpolicy.sweep([dict(sessions=52, demand=2000, vials=150, vial_size=20, slots=96, opening_slots=10)],
                             rules=True)
    assert (table[["optimal_unvaccinated", "greedy_unvaccinated", "best_last_slot_unvaccinated"]] == 0.0).all(None)


def test_progress_callable_sees_the_fraction_rise_to_one():
    seen = []
    vialpolicy.evaluate(365, 20000, 600, 10, 96, 8, threads=1, progress=seen.append)
    assert seen[-1] == 1.0
    assert seen == sorted(seen)
    assert all(0.0 <= fraction <= 1.0 for fraction in seen)


def test_progress_true_draws_a_bar(capsys):
    vialpolicy.evaluate(3, 12, 4, 5, 8, 0, progress=True)
    assert "100%" in capsys.readouterr().err


def test_write_files_reports_a_folder_that_does_not_exist(tmp_path):
    result = vialpolicy.evaluate(3, 12, 4, 5, 8, 0)
    with pytest.raises(OSError, match="OptimalClose.CSV"):
        result.write_files(str(tmp_path / "missing" / "x-"))
    assert not list(tmp_path.iterdir())
