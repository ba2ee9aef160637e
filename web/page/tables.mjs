// The tables the page reads and writes: the sweep's grid and table, the
// clinic's line of a sweep, and the planner's Summary.csv.

export function csvCell(value) {
    return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

// A table's lines and cells; a quoted cell (a list of numbers) may hold commas.
export function parseTable(csv) {
    return csv.split("\n").filter((line) => line !== "").map((line) => {
        const cells = [];
        const cell = /("(?:[^"]|"")*"|[^,]*)(,|$)/g;
        for (let found = cell.exec(line); found !== null; found = cell.exec(line)) {
            const value = found[1];
            cells.push(value.startsWith('"') ? value.slice(1, -1).replace(/""/g, '"') : value);
            if (found[2] === "") {
                break;
            }
        }
        return cells;
    });
}

// The grid of the vial-size question: the form's clinic in each size of
// `stock` ([{size, vials}], stockPerSize), the size and its vials first.
// clinic: the form's six arguments' texts by name, in their order;
// optionTexts: {name: text} of the options, in their order, "" for those
// not set; sizePrices: {size: price per dose} for the sizes with a price of
// their own (the others take the common price_per_dose, if any).
export function sweepGrid(stock, clinic, optionTexts, sizePrices = {}) {
    const kept = Object.keys(clinic).filter((name) => name !== "vial_size" && name !== "vials");
    const priced = Object.keys(sizePrices).length > 0;
    const options = Object.keys(optionTexts)
        .filter((name) => optionTexts[name] !== "" || (priced && name === "price_per_dose"));
    const lines = [["vial_size", "vials", ...kept, ...options].join(",")];
    for (const { size, vials } of stock) {
        lines.push([String(size), String(vials), ...kept.map((name) => clinic[name]),
                    ...options.map((name) => name === "price_per_dose" && size in sizePrices ? sizePrices[size]
                                                                                           : optionTexts[name])]
            .map(csvCell).join(","));
    }
    return lines.join("\n") + "\n";
}

// The clinic's line of a sweep (a header and one row, as the calculator
// hands it to the page), as {column: text}; null without a row.
export function sweepLine(csv) {
    const lines = csv.trim().split("\n").map((line) => line.split(","));
    if (lines.length < 2) {
        return null;
    }
    return Object.fromEntries(lines[0].map((name, i) => [name, lines[1][i]]));
}

// The planner's figures in one table: a row per policy and rule, with the
// clinic's parameters on every row (the options set too, as the sweep's
// grid columns). Every figure is the sweep's text of the same value, named
// as the sweep's column without the policy's prefix. row: the clinic's line
// of a sweep; argumentNames: the six arguments' names; optionTexts: {name:
// text}, in their order, "" for those not set.
export function summaryCsv(row, argumentNames, optionTexts) {
    const options = Object.keys(optionTexts).filter((name) => optionTexts[name]);
    const clinic = [...argumentNames.map((name) => row[name]), ...options.map((name) => optionTexts[name])].map(csvCell);
    const priced = "optimal_cost_per_vaccination" in row;
    const figures = ["wastage_factor", "unvaccinated", ...(priced ? ["cost_per_vaccination", "cost_of_doses_wasted"] : [])];
    const lines = [["policy", "last_opening_slot", "expected_vaccinations", "expected_vials_opened",
                    "expected_doses_wasted", "wastage_rate", ...figures, ...argumentNames, ...options].join(",")];
    const line = (words, slot, prefix, rate) =>
        lines.push([words, slot, row[prefix + "_vaccinations"], row[prefix + "_vials_opened"],
                    row[prefix + "_doses_wasted"], rate, ...figures.map((name) => row[prefix + "_" + name]),
                    ...clinic].join(","));
    line("optimal policy", "", "optimal", row.optimal_wastage_rate);
    line("always open", "", "greedy", row.greedy_wastage_rate);
    if ("best_last_slot" in row) {
        line("open up to slot " + row.best_last_slot, row.best_last_slot, "best_last_slot",
             row.best_last_slot_wastage_rate);
    }
    return lines.join("\r\n") + "\r\n";
}
