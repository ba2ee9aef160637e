# Type hints of the module vialpolicy; the docstrings (help(vialpolicy.evaluate))
# give every parameter's meaning and unit. The model's keyword options are
# those the calculator describes, in its order (python/tests/test_signatures.py
# holds these lists to the module's own signatures).
import os
from typing import Any, Callable, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt
import pandas as pd

__version__: str
GRID_COLUMNS: tuple[str, str, str, str, str, str]
GRID_OPTION_COLUMNS: tuple[str, ...]
RESULT_FILES: tuple[str, ...]
SWEEP_RESULT_COLUMNS: tuple[str, ...]
REFUSED_COLUMN: str

def sweep_result_columns(rules: bool = ..., priced: bool = ..., demands: bool = ...) -> tuple[str, ...]: ...

ProgressArgument = Union[None, bool, Callable[[float], Any]]

class Result:
    parameters: dict[str, Any]
    close_threshold: npt.NDArray[np.int32]
    expected_vaccinations: npt.NDArray[np.float64]
    expected_vials_opened: npt.NDArray[np.float64]
    greedy_expected_vaccinations: npt.NDArray[np.float64]
    greedy_expected_vials_opened: npt.NDArray[np.float64]
    optimal_vaccinations: float
    greedy_vaccinations: float
    optimal_vials_opened: float
    greedy_vials_opened: float
    optimal_doses_wasted: float
    greedy_doses_wasted: float
    optimal_wastage_rate: float
    greedy_wastage_rate: float
    optimal_wastage_factor: float
    greedy_wastage_factor: float
    optimal_unvaccinated: float
    greedy_unvaccinated: float
    optimal_cost_per_vaccination: Optional[float]
    greedy_cost_per_vaccination: Optional[float]
    optimal_cost_of_doses_wasted: Optional[float]
    greedy_cost_of_doses_wasted: Optional[float]
    def to_frame(self) -> pd.DataFrame: ...
    def vials_to_order(self, target_share: Union[str, float] = ...) -> dict[str, Optional[int]]: ...
    def write_files(self, prefix: Union[str, os.PathLike[str]]) -> None: ...

def evaluate(
    sessions: int,
    demand: float,
    vials: int,
    vial_size: int,
    slots: int,
    opening_slots: int,
    *,
    return_probability: float = ...,
    demand_ratio: float = ...,
    opening_weight: float = ...,
    session_demand: Optional[Sequence[float]] = ...,
    keep_open: int = ...,
    deliveries: Optional[Sequence[int]] = ...,
    storage_limit: Optional[int] = ...,
    price_per_dose: Optional[float] = ...,
    threads: Optional[int] = ...,
    progress: ProgressArgument = ...,
) -> Result: ...
def sweep(
    grid: Union[pd.DataFrame, Mapping[str, Any], Any],
    *,
    jobs: Optional[int] = ...,
    rules: bool = ...,
    price_per_dose: Optional[float] = ...,
    errors: str = ...,
    progress: ProgressArgument = ...,
    demand_range: Union[None, str, tuple[float, float]] = ...,
) -> pd.DataFrame: ...
def simulate(
    sessions: int,
    demand: float,
    vials: int,
    vial_size: int,
    slots: int,
    opening_slots: int,
    *,
    horizons: int = ...,
    seed: int = ...,
    policy: str = ...,
    return_probability: float = ...,
    demand_ratio: float = ...,
    opening_weight: float = ...,
    session_demand: Optional[Sequence[float]] = ...,
    keep_open: int = ...,
    deliveries: Optional[Sequence[int]] = ...,
    storage_limit: Optional[int] = ...,
    price_per_dose: Optional[float] = ...,
    threads: Optional[int] = ...,
    progress: ProgressArgument = ...,
) -> pd.DataFrame: ...
def simulation_summary(
    horizons: pd.DataFrame,
    *,
    vial_size: Optional[int] = ...,
    demand: Optional[float] = ...,
) -> pd.DataFrame: ...
def rules(
    sessions: int,
    demand: float,
    vials: int,
    vial_size: int,
    slots: int,
    opening_slots: int,
    *,
    return_probability: float = ...,
    demand_ratio: float = ...,
    opening_weight: float = ...,
    session_demand: Optional[Sequence[float]] = ...,
    keep_open: int = ...,
    deliveries: Optional[Sequence[int]] = ...,
    storage_limit: Optional[int] = ...,
    price_per_dose: Optional[float] = ...,
    threads: Optional[int] = ...,
    progress: ProgressArgument = ...,
) -> pd.DataFrame: ...
def demands(
    sessions: int,
    demand: float,
    vials: int,
    vial_size: int,
    slots: int,
    opening_slots: int,
    *,
    demand_range: Union[None, str, tuple[float, float]] = ...,
    return_probability: float = ...,
    demand_ratio: float = ...,
    opening_weight: float = ...,
    session_demand: Optional[Sequence[float]] = ...,
    keep_open: int = ...,
    deliveries: Optional[Sequence[int]] = ...,
    storage_limit: Optional[int] = ...,
    price_per_dose: Optional[float] = ...,
    threads: Optional[int] = ...,
    progress: ProgressArgument = ...,
) -> pd.DataFrame: ...
