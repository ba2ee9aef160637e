"""Optimal and greedy vial-opening policies for vaccination clinics.

A clinic gives doses from multi-dose vials over a horizon of sessions; each
session is cut into slots holding at most one patient each, the first ones
(the opening slots) served together. When a patient arrives at a later slot
and no opened dose is left, the clinic opens a new vial or closes for the
rest of the session. This module evaluates, exactly and by backward
induction, the policy that maximises the expected vaccinations against the
greedy one (always open), with the numbers the command-line programs write:

- evaluate(): every session and stock as numpy arrays (vialpolicy's files),
- sweep(): a grid of scenarios as a DataFrame (vialpolicy-sweep's table),
- simulate(): horizons played slot by slot (vialpolicy-simulate's rows),
- rules(): the simple rules a clinic can follow (the report's table).

The parameters are named as in a sweep's grid: sessions, demand (expected
patients over the whole horizon), vials (in stock at the start), vial_size
(doses per vial), slots (per session) and opening_slots. Input the command
line would refuse raises ValueError with its message; a run that does not fit
in memory raises MemoryError. The computation runs without the interpreter's
lock, and Ctrl-C stops it within a second (KeyboardInterrupt).
"""

from __future__ import annotations

import numbers
import sys
from typing import Any, Callable, Optional, Union

from . import _core

__version__: str = _core.__version__

__all__ = ["evaluate", "sweep", "simulate", "rules", "Result", "GRID_COLUMNS", "SWEEP_RESULT_COLUMNS"]

#: The parameter columns of a sweep's grid, in the command line's order.
GRID_COLUMNS = ("sessions", "demand", "vials", "vial_size", "slots", "opening_slots")

#: The columns sweep() adds to the grid's, as vialpolicy-sweep writes them.
SWEEP_RESULT_COLUMNS = (
    "optimal_vaccinations", "greedy_vaccinations", "optimal_vials_opened", "greedy_vials_opened",
    "optimal_doses_wasted", "greedy_doses_wasted", "optimal_wastage_rate", "greedy_wastage_rate",
    "best_last_slot", "best_last_slot_vaccinations", "best_last_slot_vials_opened",
    "best_last_slot_doses_wasted",
)

ProgressArgument = Union[None, bool, Callable[[float], Any]]

_TABLES = (
    "close_threshold",
    "expected_vaccinations",
    "expected_vials_opened",
    "greedy_expected_vaccinations",
    "greedy_expected_vials_opened",
)


def _integer_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return str(int(value))


def _real_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    # repr gives the shortest text that reads back as the same double.
    return repr(float(value))


def _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots) -> list:
    return [
        _integer_text("sessions", sessions),
        _real_text("demand", demand),
        _integer_text("vials", vials),
        _integer_text("vial_size", vial_size),
        _integer_text("slots", slots),
        _integer_text("opening_slots", opening_slots),
    ]


def _options(return_probability: float, demand_ratio: float, opening_weight: float, session_demand) -> Any:
    if session_demand is not None:
        raise NotImplementedError("session_demand is not supported yet; give demand and demand_ratio")
    return _core.ModelOptions(
        return_probability=float(return_probability),
        demand_ratio=float(demand_ratio),
        opening_weight=float(opening_weight),
    )


def _threads(name: str, value: Optional[int]) -> int:
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 1 <= value <= 1024:
        raise ValueError(f"{name} takes a whole number of threads, 1 to 1024, or None for every processor")
    return int(value)


class _PlainProgress:
    """A line on standard error rewritten in place: "Calculating... 42%"."""

    def __init__(self, label: str) -> None:
        self.label = label
        self.shown = -1

    def __call__(self, fraction: float) -> None:
        percent = int(fraction * 100)
        if percent != self.shown:
            self.shown = percent
            end = "\n" if percent >= 100 else ""
            sys.stderr.write(f"\r{self.label}... {percent}%{end}")
            sys.stderr.flush()


class _TqdmProgress:
    def __init__(self, label: str, tqdm) -> None:
        self.bar = tqdm(total=1.0, desc=label, unit="", bar_format="{desc}: {percentage:3.0f}%|{bar}| {elapsed}")
        self.done = 0.0

    def __call__(self, fraction: float) -> None:
        if fraction > self.done:
            self.bar.update(fraction - self.done)
            self.done = fraction
        if fraction >= 1.0:
            self.bar.close()


def _progress(progress: ProgressArgument, label: str):
    """The callable the computation reports to, or None."""
    if progress is None or progress is False:
        return None
    if progress is True:
        try:
            from tqdm.auto import tqdm
        except ImportError:
            return _PlainProgress(label)
        return _TqdmProgress(label, tqdm)
    if callable(progress):
        return progress
    raise TypeError("progress takes None, True or a callable receiving the fraction done (0 to 1)")


class Result:
    """The evaluation of one clinic: every session and every stock.

    Each array has shape (sessions, vials + 1): row 0 is the first session of
    the horizon, row sessions - 1 the last; column d is the number of vials
    in stock at that session's opening (column 0, the empty stock, holds
    zeros). The arrays are read-only views of the evaluation's tables.

    Attributes
    ----------
    close_threshold : numpy.ndarray of int32
        The last slot (1..slots) at which opening a vial for a patient who
        finds no dose is at least as good as closing, ties included;
        opening_slots when closing is strictly better at every later slot.
        OptimalClose.CSV.
    expected_vaccinations : numpy.ndarray of float64
        Expected patients vaccinated from that session's opening to the end of
        the horizon, optimal policy. ExpectedVaccinations.CSV.
    expected_vials_opened : numpy.ndarray of float64
        Expected vials opened over the same span, optimal policy.
        ExpectedOpen.CSV.
    greedy_expected_vaccinations : numpy.ndarray of float64
        Expected patients vaccinated under the greedy policy (always open), for
        every session; GreedyExpectedVaccinations.CSV holds row 0.
    greedy_expected_vials_opened : numpy.ndarray of float64
        Expected vials opened, greedy policy. GreedyExpectedOpen.CSV.
    optimal_vaccinations, greedy_vaccinations : float
        Patients, over the whole horizon from the full stock: the first field
        of row 0, the same doubles vialpolicy-sweep writes.
    optimal_vials_opened, greedy_vials_opened : float
        Vials, over the whole horizon from the full stock.
    optimal_doses_wasted, greedy_doses_wasted : float
        Doses opened but not given (vial_size x vials opened - vaccinations).
    optimal_wastage_rate, greedy_wastage_rate : float
        Doses wasted over doses opened (0 when no vial is opened), a fraction.
    """

    def __init__(self, evaluation, parameters: dict) -> None:
        self._evaluation = evaluation
        self.parameters: dict = parameters
        optimal = evaluation.optimal
        greedy = evaluation.greedy
        self.optimal_vaccinations: float = optimal["vaccinations"]
        self.greedy_vaccinations: float = greedy["vaccinations"]
        self.optimal_vials_opened: float = optimal["vials_opened"]
        self.greedy_vials_opened: float = greedy["vials_opened"]
        self.optimal_doses_wasted: float = optimal["doses_wasted"]
        self.greedy_doses_wasted: float = greedy["doses_wasted"]
        self.optimal_wastage_rate: float = optimal["wastage_rate"]
        self.greedy_wastage_rate: float = greedy["wastage_rate"]
        for name in _TABLES:
            setattr(self, name, getattr(evaluation, name))

    def __repr__(self) -> str:
        p = self.parameters
        args = ", ".join(f"{name}={p[name]!r}" for name in GRID_COLUMNS)
        return (f"<vialpolicy.Result {args}: optimal_vaccinations={self.optimal_vaccinations:.6g}, "
                f"greedy_vaccinations={self.greedy_vaccinations:.6g}>")

    def to_frame(self):
        """The five tables as one tidy pandas DataFrame.

        One row per session and stock: ``session`` (1 = the first of the
        horizon), ``vials`` (in stock at the session's opening, 0..vials),
        then one column per table: close_threshold, expected_vaccinations,
        expected_vials_opened, greedy_expected_vaccinations,
        greedy_expected_vials_opened.
        """
        import numpy as np
        import pandas as pd

        sessions, stocks = self.close_threshold.shape
        columns = {
            "session": np.repeat(np.arange(1, sessions + 1, dtype=np.int32), stocks),
            "vials": np.tile(np.arange(stocks, dtype=np.int32), sessions),
        }
        for name in _TABLES:
            columns[name] = np.ascontiguousarray(getattr(self, name)).reshape(-1)
        return pd.DataFrame(columns)

    def write_files(self, prefix: str) -> None:
        """Writes the five result files exactly as ``vialpolicy`` does.

        ``prefix`` is put in front of each file name as plain text: "out/"
        writes into the folder out (which must exist), "run1-" writes
        run1-OptimalClose.CSV and so on. Each file appears whole or not at
        all. Raises OSError naming every file that could not be written (the
        others are still written).
        """
        self._evaluation.write_files(str(prefix))


def evaluate(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
             return_probability: float = 0.0, demand_ratio: float = 1.0, opening_weight: float = 1.0,
             session_demand=None, threads: Optional[int] = None, progress: ProgressArgument = None) -> Result:
    """Evaluates the optimal and the greedy policy for every session and stock.

    Parameters
    ----------
    sessions : int
        Sessions in the horizon (0 or more).
    demand : float
        Expected patients over the whole horizon (0 to sessions x slots).
    vials : int
        Vials in stock at the start of the horizon (0 or more).
    vial_size : int
        Doses in one vial (1 or more).
    slots : int
        Slots in each session, at most one patient each (1 or more; 0 only
        with no session).
    opening_slots : int
        Slots served together at the session's opening (0 to slots).
    return_probability : float, keyword only
        Probability (0 to 1) that a patient turned away comes back at the
        next session's opening. 0, the default, is the command line's model.
    demand_ratio : float, keyword only
        Expected patients of a session over those of the session before
        (above 0): 1, the default, spreads demand evenly; 1.02 grows it by
        2% a session, the horizon's total staying ``demand``.
    opening_weight : float, keyword only
        How many times as likely an opening slot is to hold a patient as a
        later slot (0 or more; default 1).
    session_demand : None
        Reserved for expected patients given session by session; not yet
        supported (NotImplementedError when given).
    threads : int or None, keyword only
        Sessions evaluated side by side (1 to 1024); None: the processors
        this process may use (or VIALPOLICY_THREADS). The results are the
        same bytes whatever it is.
    progress : None, True or callable, keyword only
        True shows a progress bar (tqdm where installed, else a line on
        standard error); a callable receives the fraction done (0 to 1) a
        few times a second on the calling thread, and may raise to stop.

    Returns
    -------
    Result
        The five tables as numpy arrays of shape (sessions, vials + 1) and
        the full stock's figures (optimal_vaccinations and the rest).

    Raises
    ------
    ValueError
        With the command line's reason, e.g. for vial_size=0: "argument 4
        (doses per vial) is read as 0; accepted: 1 or more".
    MemoryError
        When the tables do not fit in the memory the process may use.
    KeyboardInterrupt
        On Ctrl-C, within a second; nothing is returned.
    """
    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(return_probability, demand_ratio, opening_weight, session_demand)
    evaluation = _core.evaluate(texts, options, _threads("threads", threads), _progress(progress, "Calculating"))
    parameters = dict(zip(GRID_COLUMNS, (sessions, demand, vials, vial_size, slots, opening_slots)))
    parameters.update(return_probability=return_probability, demand_ratio=demand_ratio,
                      opening_weight=opening_weight)
    return Result(evaluation, parameters)


def _cell_text(value: Any) -> str:
    """A grid cell as the text vialpolicy-sweep would read from its CSV."""
    if value is None:
        return ""
    if isinstance(value, bool):
        raise TypeError("a grid's parameter cell cannot be True or False")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        number = float(value)
        if number != number:  # NaN: a missing value in a DataFrame
            return ""
        if number.is_integer() and abs(number) < 2**53:
            return str(int(number))
        return repr(number)
    return str(value)


def sweep(grid, *, jobs: Optional[int] = None, progress: ProgressArgument = None):
    """Evaluates every scenario of a grid into vialpolicy-sweep's table.

    Parameters
    ----------
    grid : pandas.DataFrame, or anything a DataFrame can be made from
        One scenario per row, with the columns sessions, demand (expected
        patients over the horizon), vials, vial_size (doses per vial), slots
        and opening_slots, in any order; other columns (a clinic's name, say)
        are carried through. Cells may be numbers or texts; texts are read
        as the command line reads its arguments.
    jobs : int or None, keyword only
        Scenarios evaluated at once, each on one thread (default: one per
        core), fewer while their tables would not fit in memory together.
    progress : None, True or callable, keyword only
        As for evaluate(); the fraction is that of the scenarios done.

    Returns
    -------
    pandas.DataFrame
        ``row`` (0 for the grid's first scenario), the grid's columns, then
        optimal_vaccinations, greedy_vaccinations (patients),
        optimal_vials_opened, greedy_vials_opened (vials),
        optimal_doses_wasted, greedy_doses_wasted (doses),
        optimal_wastage_rate, greedy_wastage_rate (fractions), best_last_slot
        (the slot c up to which opening a vial vaccinates the most) and its
        best_last_slot_vaccinations, best_last_slot_vials_opened and
        best_last_slot_doses_wasted: the same doubles as the program's CSV.

    Raises
    ------
    ValueError
        Naming the first refused row ("row 2: column vial_size (doses per
        vial) is read as 0; accepted: 1 or more") and how many more; nothing
        is returned.
    MemoryError
        When a scenario's tables do not fit in memory.
    """
    import pandas as pd

    frame = grid if isinstance(grid, pd.DataFrame) else pd.DataFrame(grid)
    missing = [name for name in GRID_COLUMNS if name not in frame.columns]
    if missing:
        raise ValueError("the grid has no column " + ", ".join(missing) + "; it needs " + ", ".join(GRID_COLUMNS))
    reserved = [name for name in ("row",) + SWEEP_RESULT_COLUMNS if name in frame.columns]
    if reserved:
        raise ValueError(f"the column {reserved[0]} is one the sweep writes itself; rename it")
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral) or jobs < 1):
        raise ValueError("jobs takes a whole number of scenarios at once, 1 or more, or None for one per core")
    rows = [[_cell_text(value) for value in values]
            for values in frame[list(GRID_COLUMNS)].itertuples(index=False, name=None)]
    records = _core.sweep(rows, int(jobs or 0), _progress(progress, "Sweeping"))
    results = pd.DataFrame.from_records(records, columns=list(SWEEP_RESULT_COLUMNS))
    results["best_last_slot"] = results["best_last_slot"].astype("int32")
    table = frame.reset_index(drop=True)
    table.insert(0, "row", range(len(table)))
    return pd.concat([table, results], axis=1)


def simulate(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
             horizons: int = 10000, seed: int = 1, policy: str = "optimal", return_probability: float = 0.0,
             demand_ratio: float = 1.0, opening_weight: float = 1.0, session_demand=None,
             threads: Optional[int] = None, progress: ProgressArgument = None):
    """Plays the clinic over many horizons, as vialpolicy-simulate does.

    The six parameters and the model's options are those of evaluate().

    Parameters
    ----------
    horizons : int, keyword only
        Horizons to play, each from the full stock (1 to 100,000,000).
    seed : int, keyword only
        0 to 2**64 - 1; the same seed gives the same rows whatever threads is.
    policy : str, keyword only
        "optimal" (the evaluated choice at every session, stock and slot),
        "greedy" (always open), "last-slot=C" (open only at slots up to C,
        opening_slots..slots) or "min-use=F" (open only if the patient and
        the later slots' expected arrivals use at least a fraction F of the
        vial, 0 to 1).

    Returns
    -------
    pandas.DataFrame
        One row per horizon, the columns of Simulation.CSV: horizon (1, 2,
        ...), vaccinations (patients), vials_opened, doses_wasted,
        turned_away (patients), stock_out_session (the first session, 1 =
        first, by whose end no unopened vial was left; <NA> when vials were
        left). ``frame.attrs["summary"]`` holds the text the program prints.
    """
    import numpy as np
    import pandas as pd

    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(return_probability, demand_ratio, opening_weight, session_demand)
    if isinstance(horizons, bool) or not isinstance(horizons, numbers.Integral):
        raise TypeError("horizons must be a whole number")
    if isinstance(seed, bool) or not isinstance(seed, numbers.Integral) or not 0 <= seed < 2**64:
        raise ValueError("seed takes a whole number, 0 to 18446744073709551615")
    columns = _core.simulate(texts, options, int(horizons), int(seed), str(policy), _threads("threads", threads),
                             _progress(progress, "Simulating"))
    summary = columns.pop("summary")
    frame = pd.DataFrame({"horizon": np.arange(1, len(columns["vaccinations"]) + 1, dtype=np.int64), **columns})
    stock_out = frame["stock_out_session"].astype("Int32")
    frame["stock_out_session"] = stock_out.mask(stock_out == 0)
    frame.attrs["summary"] = summary
    return frame


def rules(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
          return_probability: float = 0.0, demand_ratio: float = 1.0, opening_weight: float = 1.0,
          session_demand=None, threads: Optional[int] = None, progress: ProgressArgument = None):
    """Every simple rule a clinic can follow, against the two policies.

    The six parameters and the options are those of evaluate(). A last-slot
    rule "last-slot=C" opens a vial for a patient who finds no dose only up to
    slot C (C = opening_slots..slots; C = slots is the greedy policy); a
    minimum-use rule "min-use=F" opens one only if the patient and the later
    slots' expected arrivals use at least a fraction F of it (F = 0, 1/4,
    1/2, 3/4, 1). Each is evaluated exactly, by the same backward induction.

    Returns
    -------
    pandas.DataFrame
        One row per policy, "optimal", "greedy", every "last-slot=C" in
        ascending C, then every "min-use=F": ``policy``, ``kind`` (optimal,
        greedy, last-slot, min-use), ``last_slot`` and ``fraction`` (<NA>
        where they do not apply), and over the whole horizon from the full
        stock: vaccinations (patients), vials_opened, doses_opened,
        doses_wasted (doses), wastage_rate (wasted over opened),
        vaccinations_per_vial, gap_to_optimal (the optimal policy's
        vaccinations less the rule's) and ``best`` (True for the best
        last-slot rule: the most vaccinations, on a tie the smaller C).
    """
    import pandas as pd

    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(return_probability, demand_ratio, opening_weight, session_demand)
    table = _core.rules(texts, options, _threads("threads", threads), _progress(progress, "Calculating"))
    optimal = table["optimal"]["vaccinations"]
    records = [dict(policy="optimal", kind="optimal", **table["optimal"]),
               dict(policy="greedy", kind="greedy", **table["greedy"])]
    for record in table["last_slot"]:
        c = record["last_slot"]
        records.append(dict(record, policy=f"last-slot={c}", kind="last-slot", best=c == table["best_last_slot"]))
    for record in table["minimum_use"]:
        records.append(dict(record, policy=f"min-use={record['fraction']:g}", kind="min-use"))
    frame = pd.DataFrame.from_records(records)
    frame["last_slot"] = frame.get("last_slot", pd.Series(dtype="float64")).astype("Int32")
    if "fraction" not in frame:
        frame["fraction"] = float("nan")
    frame["best"] = frame.get("best", pd.Series(dtype=object)).fillna(False).astype(bool)
    frame["gap_to_optimal"] = optimal - frame["vaccinations"]
    order = ["policy", "kind", "last_slot", "fraction", "vaccinations", "vials_opened", "doses_opened",
             "doses_wasted", "wastage_rate", "vaccinations_per_vial", "gap_to_optimal", "best"]
    return frame[order]
