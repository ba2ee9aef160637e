// "Which vial size?": the same clinic with the same doses in stock in each
// vial size, as the sweep's table, a chart and the answer in words.
import { $, DownloadLinks, figure, partText } from "./dom.mjs";
import { fixedForReading, forReading, percentForReading } from "./format.mjs";
import { parseTable } from "./tables.mjs";
import { drawSweepChart } from "./charts.mjs";

export class SweepView {
    constructor(status) {
        this.status = status;
        this.area = $("sweep");
        this.links = new DownloadLinks();
    }

    start() {
        this.area.dataset.state = "running";
        $("sweep-message").textContent = "";
        $("sweep-body").hidden = true;
        delete this.area.dataset.stale;
        $("sweep-stale").hidden = true;
    }

    refused() {
        this.area.dataset.state = "refused";
        $("sweep-message").textContent = "Nothing was computed: correct the marked fields first.";
        $("sweep-body").hidden = true;
    }

    failed(text) {
        this.area.dataset.state = "failed";
        $("sweep-message").textContent = text;
        this.status.set(0, "");
    }

    cancelled() {
        this.area.dataset.state = "cancelled";
        return "Cancelled: nothing more is being computed.";
    }

    markStale() {
        if (this.area.dataset.state === "done" || this.area.dataset.state === "partial") {
            this.area.dataset.stale = "true";
            $("sweep-stale").hidden = false;
        }
    }

    show(status, parts) {
        const sweep = this.area;
        const table = partText(parts, "table.csv");
        const message = partText(parts, "message");
        const faults = message.trim() === "" ? "" :
            "Some vial sizes could not be computed: " + message.trim().split("\n").join("; ") + ".";
        $("sweep-message").textContent = faults;
        if (table === "") {
            sweep.dataset.state = status === 2 ? "refused" : "failed";
            this.status.set(0, "Which vial size: nothing was computed.");
            return;
        }
        const rows = parseTable(table);
        const header = rows.shift();
        if (rows.length === 0) {
            sweep.dataset.state = "refused";
            this.status.set(0, "Which vial size: every vial size was refused; nothing was computed.");
            return;
        }
        const column = Object.fromEntries(header.map((name, i) => [name, i]));
        const shown = ["vial_size", "vials", "optimal_vaccinations", "greedy_vaccinations", "optimal_doses_wasted",
                       "greedy_doses_wasted", "optimal_wastage_rate", "greedy_wastage_rate", "best_last_slot",
                       "best_last_slot_vaccinations"];
        const headings = ["doses in one vial", "vials", "people vaccinated, optimal", "people vaccinated, always open",
                          "doses wasted, optimal", "doses wasted, always open", "wastage, optimal",
                          "wastage, always open", "open up to slot", "people vaccinated with it"];
        // With a price per dose, what a vaccination costs in each size.
        const priced = "optimal_cost_per_vaccination" in column;
        if (priced) {
            shown.splice(2, 0, "price_per_dose");
            headings.splice(2, 0, "price of one dose");
            shown.push("optimal_cost_per_vaccination", "greedy_cost_per_vaccination", "optimal_cost_of_doses_wasted",
                       "greedy_cost_of_doses_wasted");
            headings.push("cost per vaccination, optimal", "cost per vaccination, always open",
                          "cost of doses wasted, optimal", "cost of doses wasted, always open");
        }
        const element = $("sweep-table");
        element.textContent = "";
        const caption = document.createElement("caption");
        caption.textContent = "Expected figures for the same doses in stock (each cell holds the exact value as its tooltip)";
        element.appendChild(caption);
        const head = element.createTHead().insertRow();
        headings.forEach((heading) => {
            const cell = document.createElement("th");
            cell.scope = "col";
            cell.textContent = heading;
            head.appendChild(cell);
        });
        const body = element.createTBody();
        for (const row of rows) {
            const line = body.insertRow();
            for (const name of shown) {
                const cell = line.insertCell();
                const exact = row[column[name]];
                cell.dataset.column = name;
                cell.dataset.value = exact;
                cell.title = exact;
                const number = Number(exact);
                cell.textContent = name === "price_per_dose" ? exact
                                 : name.endsWith("rate") ? percentForReading(number)
                                 : name.includes("cost") ? fixedForReading(number, 2)
                                 : Number.isInteger(number) ? exact : fixedForReading(number, 1);
            }
        }
        // The answer in words: the size with the most people vaccinated under
        // the optimal policy (on a tie the larger vial, fewer to handle).
        let best = rows[0];
        for (const row of rows) {
            if (Number(row[column.optimal_vaccinations]) >= Number(best[column.optimal_vaccinations])) {
                best = row;
            }
        }
        const answer = $("sweep-answer");
        answer.textContent = "";
        answer.append("Most people vaccinated: ",
                      figure("vial_size", best[column.vial_size], best[column.vial_size] + "-dose vials"), " (",
                      figure("optimal_vaccinations", best[column.optimal_vaccinations],
                             forReading(Number(best[column.optimal_vaccinations]))),
                      " people, with the optimal policy).");
        if (priced) {
            // The lowest cost per vaccination among the sizes that vaccinate
            // anyone (on a tie the larger vial).
            let cheapest = null;
            for (const row of rows) {
                const cost = Number(row[column.optimal_cost_per_vaccination]);
                if (Number(row[column.optimal_vaccinations]) > 0 &&
                    (cheapest === null || cost <= Number(cheapest[column.optimal_cost_per_vaccination]))) {
                    cheapest = row;
                }
            }
            if (cheapest !== null) {
                const cost = cheapest[column.optimal_cost_per_vaccination];
                answer.append(" At these prices, the lowest cost per vaccination: ",
                              figure("cheapest_vial_size", cheapest[column.vial_size],
                                     cheapest[column.vial_size] + "-dose vials"), " (",
                              figure("optimal_cost_per_vaccination", cost, fixedForReading(Number(cost), 2)),
                              " for the doses opened per person vaccinated, with the optimal policy).");
            }
        } else {
            answer.append(" Without prices, smaller vials waste fewer doses; weigh that against their cost per dose " +
                          "(More about the clinic: price of one dose).");
        }
        const chart = $("sweep-chart");
        chart.textContent = "";
        chart.appendChild(drawSweepChart(rows, column));
        const list = $("sweep-downloads");
        list.textContent = "";
        this.links.releaseAll();
        this.links.add(list, "vial-size-grid.csv", "vial-size-grid.csv", parts["grid.csv"], "text/csv");
        this.links.add(list, "vial-size-results.csv", "vial-size-results.csv", parts["table.csv"], "text/csv");
        $("sweep-body").hidden = false;
        sweep.dataset.state = status === 0 ? "done" : "partial";
        this.status.set(100, "Which vial size: done.");
        $("sweep-heading").scrollIntoView({ block: "start" });
        answer.setAttribute("tabindex", "-1");
        answer.focus({ preventScroll: true });
        $("announce").textContent = answer.textContent;
    }
}
