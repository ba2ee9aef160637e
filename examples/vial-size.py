#!/usr/bin/env python3
"""Which vial size? The clinic of examples/vial-size-grid.csv (20 sessions of
16 slots, the first 2 served at the opening, 150 expected patients) can stock
200 doses in vials of any size that divides them. For each size, the
expected vaccinations and doses wasted under the optimal close rule, under
always opening, and under the best "open only up to slot c" rule, as a
DataFrame and a figure.

    PYTHONPATH=build/release/python python3 examples/vial-size.py [vial-size.png]

(After an install, PYTHONPATH=PREFIX/lib/python3/dist-packages; Debian's
package puts the module where python3 finds it.)
"""

import sys

import matplotlib

matplotlib.use("Agg")  # draws into the file, no window needed
import matplotlib.pyplot as plt
import pandas as pd

import vialpolicy

DOSES = 200
sizes = [size for size in range(1, 26) if DOSES % size == 0]
grid = pd.DataFrame({"vial_size": sizes, "vials": [DOSES // size for size in sizes], "sessions": 20,
                     "demand": 150, "slots": 16, "opening_slots": 2})
table = vialpolicy.sweep(grid, rules=True)
columns = ["vial_size", "vials", "optimal_vaccinations", "greedy_vaccinations", "best_last_slot",
           "best_last_slot_vaccinations", "optimal_doses_wasted", "greedy_doses_wasted"]
print(table[columns].to_string(index=False, float_format=lambda x: f"{x:.2f}"))

figure, (patients, wasted) = plt.subplots(1, 2, figsize=(10, 4.2), constrained_layout=True)
for column, label, style in [
    ("optimal_vaccinations", "optimal close rule", dict(marker="o", linewidth=2.5)),
    ("best_last_slot_vaccinations", "best \"open only up to slot c\"", dict(marker="s", linestyle=":")),
    ("greedy_vaccinations", "always open", dict(marker="^", linestyle="--")),
]:
    patients.plot(table["vial_size"], table[column], label=label, **style)
for column, label, style in [
    ("optimal_doses_wasted", "optimal close rule", dict(marker="o", linewidth=2.5)),
    ("best_last_slot_doses_wasted", "best \"open only up to slot c\"", dict(marker="s", linestyle=":")),
    ("greedy_doses_wasted", "always open", dict(marker="^", linestyle="--")),
]:
    wasted.plot(table["vial_size"], table[column], label=label, **style)
for axes in (patients, wasted):
    axes.set_xlabel("doses per vial (200 doses in stock)")
    axes.set_xticks(sizes)
    axes.grid(alpha=0.3)
patients.set_ylabel("expected vaccinations over 20 sessions")
patients.set_title("Patients vaccinated (150 expected)")
wasted.set_ylabel("expected doses wasted")
wasted.set_title("Doses opened but not given")
patients.legend(loc="lower left")
figure.suptitle("Which vial size? 20 sessions of 16 slots, 150 expected patients")
output = sys.argv[1] if len(sys.argv) > 1 else "vial-size.png"
figure.savefig(output, dpi=110)
print(f"figure: {output}")
