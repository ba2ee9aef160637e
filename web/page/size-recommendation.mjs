// The answer of "Which vial size?" from the sweep's table: with prices, the
// size with the lowest cost per vaccinated patient (optimal policy); without,
// the size with the most expected vaccinations, a tie going to the fewer
// doses wasted. Vaccinations that differ by less than a millionth of a
// patient are the same number (the rest is rounding noise), as the page
// shows them.
import { NOISE } from "./format.mjs";

// table: the sweep's rows with their header first (parseTable). Returns
// null when no size vaccinates anyone, else {size, basis: "cost" or
// "vaccinations", best: {size, cost, vaccinations, dosesWasted}, others:
// [{size, cost, vaccinations, dosesWasted, moreVaccinated}]} with
// moreVaccinated the recommended size's vaccinations less the other's.
export function recommendSize(table) {
    const [header, ...rows] = table;
    const at = (row, name) => row[header.indexOf(name)];
    const priced = header.includes("optimal_cost_per_vaccination");
    const sizes = rows.map((row) => ({
        size: Number(at(row, "vial_size")),
        cost: priced && at(row, "optimal_cost_per_vaccination") !== "" ? Number(at(row, "optimal_cost_per_vaccination"))
                                                                          : null,
        vaccinations: Number(at(row, "optimal_vaccinations")),
        dosesWasted: Number(at(row, "optimal_doses_wasted")),
        exact: { cost: priced ? at(row, "optimal_cost_per_vaccination") : "",
                 vaccinations: at(row, "optimal_vaccinations"), dosesWasted: at(row, "optimal_doses_wasted") },
    })).filter((entry) => entry.vaccinations > NOISE);
    if (sizes.length === 0) {
        return null;
    }
    const basis = priced && sizes.every((entry) => entry.cost !== null) ? "cost" : "vaccinations";
    // Whether a is better than b: the lower cost (with prices), then the more
    // vaccinations, then the fewer doses wasted, then the smaller vial.
    const better = (a, b) => {
        if (basis === "cost" && a.cost !== b.cost) {
            return a.cost < b.cost;
        }
        if (Math.abs(a.vaccinations - b.vaccinations) >= NOISE) {
            return a.vaccinations > b.vaccinations;
        }
        if (a.dosesWasted !== b.dosesWasted) {
            return a.dosesWasted < b.dosesWasted;
        }
        return a.size < b.size;
    };
    const best = sizes.reduce((found, entry) => (better(entry, found) ? entry : found));
    const others = sizes.filter((entry) => entry !== best)
        .map((entry) => ({ ...entry, moreVaccinated: best.vaccinations - entry.vaccinations }));
    return { size: best.size, basis, best, others };
}
