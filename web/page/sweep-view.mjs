// "Which vial size?": the same clinic in each vial size ticked, as the
// sweep's table, a chart and the answer in words.
import { $, DownloadLinks, figure, partText } from "./dom.mjs";
import { fixedForReading, forReading, percentForReading, NOISE } from "./format.mjs";
import { parseTable } from "./tables.mjs";
import { drawSweepChart } from "./charts.mjs";
import { recommendSize } from "./size-recommendation.mjs";

const vials = (size) => `${size}-dose vials`;

// The table's columns: the size and its answer first (optimal policy),
// then the rest; [column, heading], those the table has.
const COLUMNS = [
    ["vial_size", "doses in one vial"], ["optimal_cost_per_vaccination", "cost per vaccinated patient"],
    ["optimal_vaccinations", "expected vaccinations"], ["optimal_doses_wasted", "doses wasted"],
    ["vials", "vials"], ["price_per_dose", "price of one dose"], ["optimal_wastage_rate", "wastage"],
    ["greedy_vaccinations", "expected vaccinations, always open"], ["greedy_doses_wasted", "doses wasted, always open"],
    ["greedy_wastage_rate", "wastage, always open"], ["greedy_cost_per_vaccination", "cost per vaccinated patient, always open"],
    ["optimal_cost_of_doses_wasted", "cost of doses wasted"], ["greedy_cost_of_doses_wasted", "cost of doses wasted, always open"],
    ["best_last_slot", "open up to slot"], ["best_last_slot_vaccinations", "expected vaccinations with that rule"],
];

// The recommendation in words, its size in data-field="size_recommendation".
function recommendationWords(found) {
    const { best, others, basis } = found;
    const cost = (entry) => fixedForReading(entry.cost, 2);
    const parts = [];
    if (basis === "cost") {
        parts.push("Lowest cost per vaccinated patient: ",
                   figure("size_recommendation", String(best.size), vials(best.size)), " (",
                   figure("size_recommendation_cost", best.exact.cost, cost(best)));
        if (others.length > 0) {
            parts.push(" against " + others.map((other) => `${cost(other)} for ${vials(other.size)}`).join(", "));
        }
        parts.push(").");
    } else {
        parts.push("No prices given, so the sizes are compared on expected vaccinations (a tie goes to the fewer " +
                   "doses wasted): ", figure("size_recommendation", String(best.size), vials(best.size)), ".");
    }
    for (const other of others) {
        const difference = other.moreVaccinated;
        const shown = forReading(Math.abs(difference));
        const counts = `${forReading(best.vaccinations)} against ${forReading(other.vaccinations)}`;
        parts.push(" " + (Math.abs(difference) < NOISE || shown === "0"
            ? `They vaccinate as many patients as ${vials(other.size)} (${counts})`
            : `They vaccinate ${shown} ${difference > 0 ? "more" : "fewer"} ` +
              `${shown === "1" ? "patient" : "patients"} than ${vials(other.size)} (${counts})`) +
            `, wasting ${forReading(best.dosesWasted)} doses against ${forReading(other.dosesWasted)}.`);
    }
    parts.push(" Expected figures with the optimal policy.");
    return parts;
}

export class SweepView {
    constructor(status) {
        this.status = status;
        this.area = $("sweep");
        this.links = new DownloadLinks();
    }

    // sizes: the settings read (SizeFormView.read), for the progress's words.
    start(sizes) {
        this.sizes = sizes;
        this.started = performance.now();
        delete this.area.dataset.sweepMs;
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
        const shown = COLUMNS.filter(([name]) => name in column);
        const element = $("sweep-table");
        element.textContent = "";
        const caption = document.createElement("caption");
        caption.textContent = "Expected figures over all sessions, with the optimal policy unless said " +
                              "(each cell holds the exact value as its tooltip)";
        element.appendChild(caption);
        const head = element.createTHead().insertRow();
        shown.forEach(([, heading]) => {
            const cell = document.createElement("th");
            cell.scope = "col";
            cell.textContent = heading;
            head.appendChild(cell);
        });
        const body = element.createTBody();
        for (const row of rows) {
            const line = body.insertRow();
            for (const [name] of shown) {
                const cell = document.createElement(name === "vial_size" ? "th" : "td");
                if (name === "vial_size") {
                    cell.scope = "row";
                }
                line.appendChild(cell);
                const exact = row[column[name]];
                cell.dataset.column = name;
                cell.dataset.value = exact;
                cell.title = exact;
                const number = Number(exact);
                cell.textContent = name === "price_per_dose" || exact === "" ? exact
                                 : name.endsWith("rate") ? percentForReading(number)
                                 : name.includes("cost") ? fixedForReading(number, 2)
                                 : Number.isInteger(number) ? exact : fixedForReading(number, 1);
            }
        }
        const answer = $("sweep-answer");
        answer.textContent = "";
        const found = recommendSize([header, ...rows]);
        if (found === null) {
            answer.textContent = "No size vaccinates anyone: there is nothing to compare.";
        } else {
            answer.append(...recommendationWords(found));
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
        if (this.started !== undefined) {
            sweep.dataset.sweepMs = String(Math.round(performance.now() - this.started));
        }
        // The answer focused, then in view at the top of the screen, the
        // chart and the table under it (in this order: the field left by the
        // focus folds its hint away on a phone, which moves what is below).
        answer.setAttribute("tabindex", "-1");
        answer.focus({ preventScroll: true });
        answer.scrollIntoView({ block: "start" });
        $("announce").textContent = answer.textContent;
    }
}
