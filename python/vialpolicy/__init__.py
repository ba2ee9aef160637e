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

import collections.abc
import inspect
import io
import keyword
import math
import numbers
import os
import sys
from typing import Any, Callable, Optional, Sequence, Union

from . import _core

__version__: str = _core.__version__

__all__ = ["evaluate", "sweep", "simulate", "simulation_summary", "rules", "demands", "sweep_result_columns", "Result",
           "GRID_COLUMNS", "GRID_OPTION_COLUMNS", "SWEEP_RESULT_COLUMNS", "REFUSED_COLUMN", "RESULT_FILES"]

# Every parameter as the calculator describes it, in its order: the six
# arguments, then the model's options. Each a dict of name (a grid's
# column, a keyword here), position (1 to 6; 0 for an option), option
# ("--demand-ratio"), kind ("integer", "real", "list" or "wholeList") and default (an
# option's value when not given, as the command line's text; "" for none).
_DESCRIBED = tuple(_core.parameter_descriptions())

_ARGUMENTS = tuple(entry for entry in _DESCRIBED if entry["position"] != 0)

#: The parameter columns every sweep grid has, in the command line's order.
GRID_COLUMNS = tuple(entry["name"] for entry in _ARGUMENTS)

#: The columns a grid may have, each a model option for its row (a blank
#: cell leaves the option's default): return_probability, demand_ratio,
#: opening_weight, session_demand, keep_open, deliveries, storage_limit,
#: price_per_dose.
GRID_OPTION_COLUMNS = tuple(entry["name"] for entry in _DESCRIBED if entry["position"] == 0)

#: The five files Result.write_files writes, in the calculator's order, each
#: name after the prefix: OptimalClose.CSV, ExpectedVaccinations.CSV,
#: GreedyExpectedVaccinations.CSV, ExpectedOpen.CSV, GreedyExpectedOpen.CSV.
RESULT_FILES = tuple(_core.result_file_names)

# The parameters the calculator holds as 32-bit whole numbers.
_WHOLE_NUMBERS = frozenset(entry["name"] for entry in _DESCRIBED if entry["kind"] == "integer")
_WHOLE_RANGE = range(-2**31, 2**31)


def sweep_result_columns(rules: bool = False, priced: bool = False, demands: bool = False) -> tuple:
    """The columns sweep() adds to the grid's, as vialpolicy-sweep writes them.

    rules: with the best last opening slot's (--rules); priced: with the
    costs (a price per dose given, or a price_per_dose column); demands:
    with the robust rule's (a demand range given, --demand-range).
    """
    return tuple(_core.sweep_result_names(bool(rules), bool(priced), bool(demands)))


def _demand_range_text(demand_range) -> Optional[str]:
    """A demand range as the programs' --demand-range reads it: "LOW,HIGH"."""
    if demand_range is None:
        return None
    if isinstance(demand_range, str):
        return demand_range
    try:
        low, high = demand_range
    except (TypeError, ValueError):
        raise TypeError("demand_range takes (LOW, HIGH), two shares of the demand such as (0.7, 1.3), or the text "
                        "\"LOW,HIGH\"") from None
    return f"{_real_text('demand_range', low)},{_real_text('demand_range', high)}"


#: Every column sweep() may add to the grid's (with rules and a price),
#: names a grid cannot use for columns of its own.
SWEEP_RESULT_COLUMNS = sweep_result_columns(rules=True, priced=True)

ProgressArgument = Union[None, bool, Callable[[float], Any]]

_TABLES = (
    "close_threshold",
    "expected_vaccinations",
    "expected_vials_opened",
    "greedy_expected_vaccinations",
    "greedy_expected_vials_opened",
)


def _whole_text(name: str, value: int) -> str:
    """A whole number as the calculator's text, within its 32 bits (the
    command line would clamp a larger one into a clinic not asked for)."""
    if int(value) not in _WHOLE_RANGE:
        raise ValueError(f"{name} takes a whole number from -2147483648 to 2147483647, not {int(value)}")
    return str(int(value))


def _integer_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return _whole_text(name, value)


def _option_whole_text(name: str, value: Any) -> str:
    """A whole number for an option, whose own reading (the command line's)
    checks its range and says it in its own words; a number of more digits
    than any range holds is refused here, without writing it out."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    if not -2**63 <= int(value) < 2**63:
        raise ValueError(f"{name} takes a whole number within its range, not one of {int(value).bit_length()} bits")
    return str(int(value))


def _real_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    try:
        number = float(value)
    except OverflowError:
        raise ValueError(f"{name} takes a finite number, not a whole number of {len(str(int(value)))} digits") \
            from None
    # repr gives the shortest text that reads back as the same double.
    return repr(number)


def _finite_text(name: str, value: Any) -> str:
    """A number the calculator reads as an argument, whose reading takes
    the longest number at the front of a text: "nan" and "inf" would be
    read as 0."""
    text = _real_text(name, value)
    if not math.isfinite(float(text)):
        raise ValueError(f"{name} takes a finite number, not {text}")
    return text


def _parameter_texts(*values) -> list:
    """The six arguments' texts, as the command line reads them, each a
    whole number or a finite one as its description says."""
    return [(_integer_text if entry["kind"] == "integer" else _finite_text)(entry["name"], value)
            for entry, value in zip(_ARGUMENTS, values)]


def _unordered(values: Any) -> bool:
    """Whether values would be read in an order of their own rather than
    one per session: a mapping (its keys) or a set (its hash order)."""
    return isinstance(values, (collections.abc.Mapping, collections.abc.Set))


def _list_text(name: str, values: Any) -> str:
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__") or _unordered(values):
        raise TypeError(f"{name} must be a sequence of numbers, one per session, not {type(values).__name__}")
    return ",".join(_real_text(name, value) for value in values)


def _whole_list_text(name: str, values: Any) -> str:
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        raise TypeError(f"{name} must be a sequence of whole numbers, not {type(values).__name__}")
    return ",".join(_integer_text(name, value) for value in values)


class _ModelOption:
    """One of the model's options as a keyword argument: its name, the
    command line's option, its default (None: not given unless set), the
    annotation shown for it and the conversion of a value into the text the
    command line reads."""

    _KINDS = {"integer": (int, "int", _option_whole_text), "real": (float, "float", _real_text),
              "list": (None, "Sequence[float]", _list_text),
              "wholeList": (None, "Sequence[int]", _whole_list_text)}

    def __init__(self, entry: dict) -> None:
        if not entry["name"].isidentifier() or keyword.iskeyword(entry["name"]):
            raise ImportError(f"the calculator's option {entry['name']!r} cannot be a keyword argument")
        value, annotation, text = self._KINDS[entry["kind"]]
        self.name = entry["name"]
        self.option = entry["option"]
        self.default = value(entry["default"]) if entry["default"] else None
        self.annotation = annotation if self.default is not None else f"Optional[{annotation}]"
        self.text = text


# The model's options, in the calculator's order: the keyword arguments of
# evaluate(), simulate() and rules().
_MODEL_OPTIONS = tuple(_ModelOption(entry) for entry in _DESCRIBED if entry["position"] == 0)


def _options(given: dict) -> list:
    """The options as the command line's option words and value texts; the
    compiled part applies and checks them exactly as the command line does.
    An option without a default is left out while None; every other is
    given, its default included."""
    return [(option.option, option.text(option.name, given[option.name])) for option in _MODEL_OPTIONS
            if given[option.name] is not None or option.default is not None]


def _with_model_options(function):
    """The function with every model option as a keyword-only argument, in
    place of its parameter model_options, which receives them as a dict
    {name: value}.

    The function made has the options' names, defaults and annotations in
    its own parameter list (written out and compiled once, as the standard
    library makes a dataclass's __init__), so that Python itself binds the
    arguments and refuses an unknown or repeated keyword in its own words,
    and help() and inspect.signature() show every keyword."""
    signature = inspect.signature(function)
    names = [option.name for option in _MODEL_OPTIONS]
    parameters = []
    for parameter in signature.parameters.values():
        if parameter.name != "model_options":
            parameters.append(parameter)
            continue
        parameters.extend(inspect.Parameter(option.name, inspect.Parameter.KEYWORD_ONLY, default=option.default,
                                            annotation=option.annotation) for option in _MODEL_OPTIONS)
    made = signature.replace(parameters=parameters)
    listed, passed = [], []
    for parameter in made.parameters.values():
        if parameter.kind is inspect.Parameter.KEYWORD_ONLY and "*" not in listed:
            listed.append("*")
        listed.append(parameter.name)
        if parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD:
            passed.append(parameter.name)
        elif parameter.name not in names:
            passed.append(f"{parameter.name}={parameter.name}")
    given = ", ".join(f"{name!r}: {name}" for name in names)
    source = (f"def _make(_function):\n"
              f"    def {function.__name__}({', '.join(listed)}):\n"
              f"        return _function({', '.join(passed)}, model_options={{{given}}})\n"
              f"    return {function.__name__}\n")
    made_here = {}
    # Compiled with the module's globals, where the annotations' names are.
    exec(compile(source, f"<vialpolicy.{function.__name__}>", "exec"), globals(), made_here)
    wrapper = made_here["_make"](function)
    values = made.parameters.values()
    wrapper.__defaults__ = tuple(p.default for p in values if p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD
                                 and p.default is not p.empty) or None
    wrapper.__kwdefaults__ = {p.name: p.default for p in values if p.kind is inspect.Parameter.KEYWORD_ONLY
                              and p.default is not p.empty} or None
    wrapper.__annotations__ = {p.name: p.annotation for p in values if p.annotation is not p.empty}
    if made.return_annotation is not made.empty:
        wrapper.__annotations__["return"] = made.return_annotation
    wrapper.__doc__ = function.__doc__
    wrapper.__qualname__ = function.__qualname__
    return wrapper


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
    zeros). With deliveries or a storage limit the columns run over 0 to the
    storage limit, column 0 holding what the later deliveries still bring.
    The arrays are read-only views of the evaluation's tables.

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
        of row 0, the same doubles vialpolicy-sweep writes (with deliveries,
        row 0's column for the stock and the first delivery, up to the
        storage limit).
    optimal_vials_opened, greedy_vials_opened : float
        Vials, over the whole horizon from the full stock.
    optimal_doses_wasted, greedy_doses_wasted : float
        Doses opened but not given (vial_size x vials opened - vaccinations);
        0 where rounding alone would take it below 0.
    optimal_wastage_rate, greedy_wastage_rate : float
        Doses wasted over doses opened (0 when no vial is opened), a fraction.
    optimal_wastage_factor, greedy_wastage_factor : float
        Doses opened for each dose given (vial_size x vials opened over
        vaccinations; 0 when no vial is opened).
    optimal_unvaccinated, greedy_unvaccinated : float
        Patients expected over the horizon (demand) less vaccinations; 0
        where rounding alone would take it below 0 (everybody vaccinated).
    optimal_cost_per_vaccination, greedy_cost_per_vaccination : float or None
        With price_per_dose, the price of the doses opened per vaccination
        (in the price's currency); None without a price.
    optimal_cost_of_doses_wasted, greedy_cost_of_doses_wasted : float or None
        With price_per_dose, the price of the doses wasted; None without.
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
        self.optimal_wastage_factor: float = optimal["wastage_factor"]
        self.greedy_wastage_factor: float = greedy["wastage_factor"]
        self.optimal_unvaccinated: float = optimal["unvaccinated"]
        self.greedy_unvaccinated: float = greedy["unvaccinated"]
        self.optimal_cost_per_vaccination: Optional[float] = optimal["cost_per_vaccination"]
        self.greedy_cost_per_vaccination: Optional[float] = greedy["cost_per_vaccination"]
        self.optimal_cost_of_doses_wasted: Optional[float] = optimal["cost_of_doses_wasted"]
        self.greedy_cost_of_doses_wasted: Optional[float] = greedy["cost_of_doses_wasted"]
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

    def vials_to_order(self, target_share: Union[str, float] = "0.95") -> dict:
        """How many vials to order: the smallest stock at the start whose
        expected vaccinations reach ``target_share`` of the demand.

        {"optimal": d, "greedy": d}, each None when not even the full stock
        reaches it. The expected vaccinations are compared as the result
        files write them (six significant digits) with target_share x demand,
        exactly in decimals: the figure of the web page, of ``vialpolicy
        --target-share`` and of the sweep's vials_to_order columns. The share
        is above 0 and at most 1, as a decimal text ("0.95") or a number.
        """
        if isinstance(target_share, bool) or not isinstance(target_share, (str, numbers.Real)):
            raise TypeError(f"target_share must be a decimal text or a number, not {type(target_share).__name__}")
        share = target_share if isinstance(target_share, str) else repr(float(target_share))
        optimal, greedy = self._evaluation.vials_to_order(share)
        return {"optimal": optimal, "greedy": greedy}

    def write_files(self, prefix: Union[str, "os.PathLike[str]"]) -> None:
        """Writes the five result files exactly as ``vialpolicy`` does.

        ``prefix`` (a str or an os.PathLike such as pathlib.Path) is put in
        front of each file name as plain text: "out/" writes into the folder
        out (which must exist), "run1-" writes run1-OptimalClose.CSV and so
        on; a Path names no folder unless its text ends in "/". Each file
        appears whole or not at all. Raises OSError naming every file that
        could not be written (the others are still written), TypeError for
        a prefix of another type (bytes included) and ValueError for one
        that holds a NUL character.
        """
        if isinstance(prefix, (bytes, bytearray)) or not isinstance(prefix, (str, os.PathLike)):
            raise TypeError(f"prefix must be a str or an os.PathLike, not {type(prefix).__name__}")
        try:
            # The bytes the file system is given, as open() would give them.
            encoded = os.fsencode(prefix)
        except UnicodeEncodeError as error:
            raise ValueError(f"prefix {prefix!r} cannot be a file name: it holds "
                             f"{error.object[error.start:error.end]!r}, a lone surrogate that no file name can "
                             f"hold") from None
        if b"\0" in encoded:
            raise ValueError(f"prefix {prefix!r} holds a NUL character, which no file name can hold")
        self._evaluation.write_files(encoded)


@_with_model_options
def evaluate(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
             model_options: dict, threads: Optional[int] = None, progress: ProgressArgument = None) -> Result:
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
        next session's opening (--return-probability). 0, the default, is
        the command line's model.
    demand_ratio : float, keyword only
        Expected patients of a session over those of the session before
        (above 0; --demand-ratio): 1, the default, spreads demand evenly;
        1.02 grows it by 2% a session, the horizon's total staying ``demand``.
    opening_weight : float, keyword only
        How many times as likely an opening slot is to hold a patient as a
        later slot (above 0; default 1; --opening-weight).
    session_demand : sequence of float or None, keyword only
        Spreads ``demand`` over the sessions in these proportions, first
        session first, one number (0 or more, at least one above 0) per
        session, or a shorter pattern repeated over them ([1, 1, 1, 2]: every
        fourth session twice as busy, the same figures as the list written
        out) (--session-demand); None, the default, spreads it evenly.
        Not with a demand_ratio other than 1.
    keep_open : int, keyword only
        Later sessions for which an opened vial's remaining doses are kept
        (0 or more; --keep-open), for vaccines whose opened vials may be
        kept between sessions; 0, the default, discards them at each
        session's end.
    deliveries : sequence of int or None, keyword only
        Vials that arrive just before each session opens, first session
        first (whole numbers, 0 or more; --deliveries); ``vials`` is the
        stock before the first. A list shorter than the sessions repeats
        over them: [0, 0, 0, 40] brings 40 vials before sessions 4, 8, 12,
        ... None, the default: nothing arrives.
    storage_limit : int or None, keyword only
        The most unopened vials the fridge holds (at least ``vials``;
        --storage-limit): a delivery brings only what fits. None, the
        default: ``vials`` and every delivery, so that nothing is refused.
        The tables then run over 0 to storage_limit vials.
    price_per_dose : float or None, keyword only
        The price of one dose (0 or more; --price-per-dose), for the costs
        per vaccination and of the doses wasted; None: no costs.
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
        (doses per vial) is read as 0; accepted: 1 or more", or for
        return_probability=1.5: "--return-probability takes a number from 0
        to 1; read: 1.5".
    MemoryError
        When the tables do not fit in the memory the process may use.
    KeyboardInterrupt
        On Ctrl-C, within a second; nothing is returned.
    """
    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(model_options)
    evaluation = _core.evaluate(texts, options, _threads("threads", threads), _progress(progress, "Calculating"))
    parameters = dict(zip(GRID_COLUMNS, (sessions, demand, vials, vial_size, slots, opening_slots)))
    parameters.update(model_options)
    return Result(evaluation, parameters)


def _cell_text(value: Any, whole: bool) -> str:
    """A grid's parameter cell as the text vialpolicy-sweep would read from
    its CSV; whole for the columns of whole numbers."""
    if value is None:
        return ""
    if isinstance(value, bool):
        raise TypeError("a grid's parameter cell cannot be True or False")
    if isinstance(value, numbers.Integral):
        return _whole_text("the cell", value) if whole else str(int(value))
    if isinstance(value, numbers.Real):
        number = float(value)
        if number != number:  # NaN: a missing value in a DataFrame
            return ""
        if not math.isfinite(number):
            raise ValueError(f"the cell holds {number}, where a finite number is taken")
        if number.is_integer():
            # Every digit: 1e+16 would be read as the whole number 1.
            return _whole_text("the cell", int(number)) if whole else str(int(number))
        # repr gives the shortest text that reads back as the same double.
        return repr(number)
    if isinstance(value, str):
        return value
    if _unordered(value):
        raise TypeError(f"a cell of numbers must be a sequence, one per session, not {type(value).__name__}")
    if hasattr(value, "__iter__"):  # a session_demand or deliveries cell given as numbers
        return ",".join(_cell_text(item, False) for item in value)
    return str(value)


def _grid_text(frame) -> str:
    """The grid as the CSV text vialpolicy-sweep reads: the parameter
    columns' cells as their texts, every other column carried as it is."""
    parameters = set(GRID_COLUMNS + GRID_OPTION_COLUMNS)
    texts = frame.copy()
    texts.columns = [str(name) for name in frame.columns]
    for k, name in enumerate(texts.columns):
        if name in parameters:
            cells = []
            for row, value in enumerate(frame.iloc[:, k]):
                try:
                    cells.append(_cell_text(value, name in _WHOLE_NUMBERS))
                except (TypeError, ValueError) as error:
                    raise type(error)(f"row {row}: column {name}: {error}") from None
            texts.isetitem(k, cells)
    return texts.to_csv(index=False, lineterminator="\n")


#: The column sweep() adds after the table's own, unless errors="raise":
#: why a row was refused (None for a row evaluated).
REFUSED_COLUMN = "refused"


def sweep(grid, *, jobs: Optional[int] = None, rules: bool = False, price_per_dose: Optional[float] = None,
          errors: str = "keep", progress: ProgressArgument = None, demand_range=None):
    """Evaluates every scenario of a grid into vialpolicy-sweep's table.

    The grid goes through the sweep program's own reading, checks and
    table: the result is the table ``vialpolicy-sweep GRID OUT`` writes
    (with ``--rules`` and ``--price-per-dose`` when asked), read back with
    round-trip precision, the grid's own columns as they were given.

    Parameters
    ----------
    grid : pandas.DataFrame, or anything a DataFrame can be made from
        One scenario per row, with the columns sessions, demand (expected
        patients over the horizon), vials, vial_size (doses per vial), slots
        and opening_slots, in any order, and optionally the columns of the
        model's options for each row (GRID_OPTION_COLUMNS):
        return_probability, demand_ratio, opening_weight, session_demand (a
        text "A1,...,AT" or a sequence of numbers), keep_open, deliveries
        (the same), storage_limit and price_per_dose; a blank or missing
        cell leaves the option's default. Other columns (a clinic's name, say) are carried
        through. Cells may be numbers or texts; texts are read as the
        command line reads its arguments and options.
    jobs : int or None, keyword only
        Scenarios evaluated at once, each on one thread (default: one per
        core), fewer while their tables would not fit in memory together.
    rules : bool, keyword only
        Also the best last opening slot (``--rules``): the slot c up to
        which opening a vial vaccinates the most, and its figures.
    price_per_dose : float or None, keyword only
        The price of one dose for the rows without a price_per_dose of their
        own (``--price-per-dose``, 0 or more): adds the costs.
    errors : "keep" or "raise", keyword only
        "keep" (the default) evaluates every row that can be and returns
        every row of the grid, as vialpolicy-sweep writes the good rows and
        names the refused ones: a refused row has no figures (NaN) and its
        reason in the last column, ``refused`` (None for a row evaluated).
        "raise" raises for the first refused row instead, and returns
        nothing (see Raises).
    progress : None, True or callable, keyword only
        As for evaluate(); the fraction is that of the scenarios done.
    demand_range : (LOW, HIGH), "LOW,HIGH" or None, keyword only
        Also each scenario's advice at true demands of LOW, LOW + 0.1, ...
        up to HIGH (and 1) times its demand (``--demand-range``): the
        columns robust_last_slot, robust_worst_share, optimal_worst_share
        and with rules best_last_slot_worst_share, last (see demands()).

    Returns
    -------
    pandas.DataFrame
        ``row`` (0 for the grid's first scenario), the grid's columns, then
        sweep_result_columns(rules, priced): optimal_vaccinations,
        greedy_vaccinations (patients), optimal_vials_opened,
        greedy_vials_opened (vials), optimal_doses_wasted,
        greedy_doses_wasted (doses), optimal_wastage_rate,
        greedy_wastage_rate (fractions); with rules best_last_slot and its
        best_last_slot_vaccinations, best_last_slot_vials_opened and
        best_last_slot_doses_wasted; then optimal_wastage_factor,
        greedy_wastage_factor (doses opened per dose given),
        optimal_unvaccinated, greedy_unvaccinated (patients) and with rules
        the best last slot's two; with a price optimal_cost_per_vaccination,
        greedy_cost_per_vaccination, optimal_cost_of_doses_wasted,
        greedy_cost_of_doses_wasted (and the best last slot's two with
        rules), NaN for a row without a price. The same doubles as the
        program's CSV. With errors="keep", last, ``refused``: None for a
        row evaluated, else the reason the program gives on its line ("column
        vial_size (doses per vial) is read as 0; accepted: 1 or more", "not
        enough memory: ..."), the row's figures NaN (and best_last_slot then
        a nullable integer column, <NA> for the refused rows).

    Raises
    ------
    ValueError
        For a grid the program refuses (a column missing, or one it writes
        itself), naming the line of the grid's CSV text. With
        errors="raise" also naming the first refused row ("row 2: column
        vial_size (doses per vial) is read as 0; accepted: 1 or more") and
        how many more, before any is evaluated; nothing is returned.
    MemoryError
        With errors="raise", when a scenario's tables do not fit in memory
        even alone.
    """
    import pandas as pd

    if grid is None:
        raise TypeError("grid takes a pandas DataFrame, or anything a DataFrame can be made from, with the columns "
                        + ", ".join(GRID_COLUMNS) + "; not None")
    frame = grid if isinstance(grid, pd.DataFrame) else pd.DataFrame(grid)
    if len(frame.columns) == 0:
        raise ValueError("the grid has no columns: it needs " + ", ".join(GRID_COLUMNS))
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral) or
                             not 1 <= jobs < 2**31):
        raise ValueError("jobs takes a whole number of scenarios at once, 1 to 2147483647, or None for one per "
                         "core")
    if errors not in ("keep", "raise"):
        raise ValueError(f"errors takes \"keep\" or \"raise\", not {errors!r}")
    keep = errors == "keep"
    if keep and REFUSED_COLUMN in [str(name) for name in frame.columns]:
        raise ValueError(f"the grid's column {REFUSED_COLUMN} is one sweep() writes itself; rename it")
    price = None if price_per_dose is None else _real_text("price_per_dose", price_per_dose)
    # A text that UTF-8 cannot hold (a lone surrogate) is read with "?" in
    # its place; the grid's own columns come back from the frame as given.
    grid_text = _grid_text(frame).encode("utf-8", "replace")
    text, refused = _core.sweep(grid_text, int(jobs or 0), bool(rules), price, not keep,
                                _progress(progress, "Sweeping"), _demand_range_text(demand_range))
    # Only an empty cell is a missing value (a cost without a price).
    table = pd.read_csv(io.StringIO(text), float_precision="round_trip", keep_default_na=False, na_values=[""])
    results = table.iloc[:, 1 + len(frame.columns):].copy()
    for name in results.columns:
        # A column whose every figure happens to be whole is read as integers;
        # the figures are doubles (exactly so: each was written from one).
        if name not in ("best_last_slot", "robust_last_slot"):
            results[name] = results[name].astype("float64")
    given = frame.reset_index(drop=True)
    given.insert(0, "row", range(len(given)))
    if refused:
        # The table holds the rows evaluated; the refused ones come back in
        # their places, without figures.
        results.index = table["row"].to_numpy()
        for name in ("best_last_slot", "robust_last_slot"):
            if name in results:
                results[name] = results[name].astype("Int64")
        results = results.reindex(range(len(given)))
    out = pd.concat([given, results.reset_index(drop=True)], axis=1)
    if keep:
        reasons = [None] * len(given)
        for index, reason in refused:
            reasons[index] = reason
        out[REFUSED_COLUMN] = pd.Series(reasons, dtype=object)
    return out


@_with_model_options
def simulate(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
             horizons: int = 10000, seed: int = 1, policy: str = "optimal", model_options: dict,
             threads: Optional[int] = None, progress: ProgressArgument = None):
    """Plays the clinic over many horizons, as vialpolicy-simulate does.

    The six parameters and the model's options are those of evaluate()
    (price_per_dose is taken, as the program takes it, but changes nothing
    played).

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
        left). ``frame.attrs["summary"]`` holds the text the program prints,
        and simulation_summary(frame) its figures as numbers (a DataFrame).
    """
    import numpy as np
    import pandas as pd

    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(model_options)
    if isinstance(horizons, bool) or not isinstance(horizons, numbers.Integral):
        raise TypeError("horizons must be a whole number")
    if not 1 <= horizons <= _core.most_horizons:
        raise ValueError(f"horizons takes a whole number of horizons, 1 to {_core.most_horizons}")
    if isinstance(seed, bool) or not isinstance(seed, numbers.Integral) or not 0 <= seed < 2**64:
        raise ValueError("seed takes a whole number, 0 to 18446744073709551615")
    # A policy that UTF-8 cannot hold is none the simulator knows: "?" in
    # its place, it is refused with the simulator's words.
    columns = _core.simulate(texts, options, int(horizons), int(seed), str(policy).encode("utf-8", "replace"),
                             _threads("threads", threads), _progress(progress, "Simulating"))
    summary = columns.pop("summary")
    frame = pd.DataFrame({"horizon": np.arange(1, len(columns["vaccinations"]) + 1, dtype=np.int64), **columns})
    stock_out = frame["stock_out_session"].astype("Int32")
    frame["stock_out_session"] = stock_out.mask(stock_out == 0)
    frame.attrs["summary"] = summary
    # What simulation_summary() takes from the frame for the planners' figures.
    frame.attrs["vial_size"] = int(vial_size)
    frame.attrs["demand"] = float(texts[1])
    return frame


_SPREAD_QUANTITIES = ("vaccinations", "vials_opened", "doses_wasted", "turned_away", "stock_out_session")


def simulation_summary(horizons, *, vial_size: Optional[int] = None, demand: Optional[float] = None):
    """The simulation's summary as numbers: the figures vialpolicy-simulate
    prints beside Simulation.CSV (and simulate() in attrs["summary"]).

    Parameters
    ----------
    horizons : pandas.DataFrame
        One row per horizon with the columns of Simulation.CSV:
        vaccinations, vials_opened, doses_wasted, turned_away and
        stock_out_session (empty, NaN or <NA> where the stock lasted):
        simulate()'s frame, or Simulation.CSV read by pandas.read_csv.
    vial_size : int or None, keyword only
        Doses per vial, for the wastage factor; None: the frame's
        attrs["vial_size"] (simulate() sets it), else no wastage factor.
    demand : float or None, keyword only
        Expected patients over the horizon, for the patients not
        vaccinated; None: the frame's attrs["demand"] (simulate() sets it),
        else none.

    Returns
    -------
    pandas.DataFrame
        A row per quantity (index): vaccinations, vials_opened,
        doses_wasted, turned_away, and stock_out_session over the horizons
        whose stock ran out (1 = the first session). Columns: horizons (how
        many horizons have the quantity), mean, std_error (the standard
        error of the mean, the sample's standard deviation over the square
        root of the horizons; NaN for fewer than 2), percentile_5, median
        and percentile_95 (nearest rank: the P-th is the value at place
        ceil(P/100 x horizons) of the values sorted ascending; <NA> with no
        value). ``attrs["wastage_factor"]``, the doses opened over the
        doses given summed over the horizons (None when no vial was
        opened), and ``attrs["unvaccinated"]``, the demand less the mean
        vaccinations (None without a demand). The same doubles the
        program's summary rounds to four decimals.
    """
    import numpy as np
    import pandas as pd

    missing = [name for name in _SPREAD_QUANTITIES if name not in horizons]
    if missing:
        raise ValueError("the horizons lack the column" + ("s " if len(missing) > 1 else " ") + ", ".join(missing))
    vial_size = horizons.attrs.get("vial_size") if vial_size is None else vial_size
    demand = horizons.attrs.get("demand") if demand is None else demand
    columns = []
    for name in _SPREAD_QUANTITIES:
        column = pd.Series(horizons[name])
        if name == "stock_out_session":
            column = column.fillna(0)
        columns.append(column.to_numpy(dtype=np.int64))
    figures = _core.simulation_figures(*columns, int(vial_size or 0),
                                       None if demand is None else float(demand))
    records = []
    for name in _SPREAD_QUANTITIES:
        count, mean, error, p5, p50, p95 = figures["spreads"][name]
        records.append((count, mean, error) + ((p5, p50, p95) if count > 0 else (pd.NA, pd.NA, pd.NA)))
    frame = pd.DataFrame.from_records(records, index=list(_SPREAD_QUANTITIES),
                                      columns=["horizons", "mean", "std_error", "percentile_5", "median",
                                               "percentile_95"])
    frame["horizons"] = frame["horizons"].astype("int64")
    for name in ("mean", "std_error"):
        frame[name] = frame[name].astype("float64")
    for name in ("percentile_5", "median", "percentile_95"):
        frame[name] = frame[name].astype("Int64")
    frame.attrs["wastage_factor"] = figures["wastage_factor"] if vial_size else None
    frame.attrs["unvaccinated"] = figures["unvaccinated"]
    return frame


@_with_model_options
def rules(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
          model_options: dict, threads: Optional[int] = None, progress: ProgressArgument = None):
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
        vaccinations less the rule's), ``best`` (True for the best
        last-slot rule: the most vaccinations, on a tie the smaller C),
        wastage_factor (doses opened per dose given) and unvaccinated
        (demand less vaccinations, patients); with price_per_dose also
        cost_per_vaccination and cost_of_doses_wasted (in the price's
        currency), as the report shows them.
    """
    import pandas as pd

    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(model_options)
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
             "doses_wasted", "wastage_rate", "vaccinations_per_vial", "gap_to_optimal", "best", "wastage_factor",
             "unvaccinated"]
    if model_options["price_per_dose"] is not None:
        order += ["cost_per_vaccination", "cost_of_doses_wasted"]
    return frame[order]


@_with_model_options
def demands(sessions: int, demand: float, vials: int, vial_size: int, slots: int, opening_slots: int, *,
            demand_range=None, model_options: dict, threads: Optional[int] = None,
            progress: ProgressArgument = None):
    """The advice made for the demand entered, followed when the true demand is another.

    The six parameters and the options are those of evaluate(); demand is the
    estimate the advice is made for. Each piece of advice is a fixed policy,
    evaluated exactly at each true demand (the rules' own evaluation, with
    the kernels a run with that demand computes), as the report's table
    "If demand is not what was planned" gives it.

    Parameters
    ----------
    demand_range : (LOW, HIGH), "LOW,HIGH" or None, keyword only
        The true demands as shares of the estimate: LOW, LOW + 0.1, ... up to
        HIGH, and 1 (each the double nearest its decimal text). None: 0.7 to
        1.3, leaving out a share the model cannot evaluate (more than one
        patient a slot); a range given must hold whole.

    Returns
    -------
    pandas.DataFrame
        One row per true demand, ascending: ``share`` (of the estimate),
        ``demand`` (the true expected patients, the estimate times the
        share), the expected vaccinations over the horizon from the full
        stock of ``optimal`` (the optimal policy made for the true demand),
        ``planned_optimal`` (the optimal policy made for the estimate, its
        close thresholds followed as a rule), ``best_last_slot`` (the best
        last opening slot for the estimate), ``always_open`` and ``robust``
        (the robust rule). ``frame.attrs`` holds ``robust_last_slot`` (the
        last opening slot whose worst share of ``optimal`` over the demands
        is the highest, the smaller on a tie), ``best_last_slot``, and
        ``worst_shares``: each advice's smallest share of ``optimal``.
    """
    import pandas as pd

    texts = _parameter_texts(sessions, demand, vials, vial_size, slots, opening_slots)
    options = _options(model_options)
    table = _core.demands(texts, options, _demand_range_text(demand_range), _threads("threads", threads),
                          _progress(progress, "Calculating"))
    frame = pd.DataFrame.from_records(table["rows"], columns=["share", "demand", "optimal", "planned_optimal",
                                                              "best_last_slot", "always_open", "robust"])
    frame = frame.astype("float64")
    frame.attrs["robust_last_slot"] = table["robust_last_slot"]
    frame.attrs["best_last_slot"] = table["best_last_slot"]
    frame.attrs["worst_shares"] = dict(table["worst_shares"])
    return frame
