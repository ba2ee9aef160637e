// How many vials to order, under the answer: from the first session's row of
// the expected vaccinations by stock (both policies), the smallest stock
// that vaccinates the planner's share of the expected patients, drawn and
// said in words. The share is the planner's to change after the run.
import { $, figure } from "./dom.mjs";
import { readField } from "./numbers.mjs";
import { firstSessionByStock, vialsForTarget, shareAsPercent } from "./vials-to-order.mjs";
import { drawVialsChart } from "./charts.mjs";

export const TARGET_FIELD = {
    name: "target_share", kind: "decimal", option: false, min: 0, above: true, max: 1, example: "0.95",
    label: "Share of the expected patients to vaccinate", what: "the share of the expected patients to vaccinate",
    unit: "of them", help: "above 0, at most 1: 0.95 is 95 in 100",
};
export const DEFAULT_TARGET = "0.95";

// The first line of a file offered as a Blob, read no further than it.
async function firstLine(blob) {
    const reader = blob.stream().getReader();
    const decoder = new TextDecoder();
    let text = "";
    for (;;) {
        const { value, done } = await reader.read();
        if (done) {
            break;
        }
        text += decoder.decode(value, { stream: true });
        if (text.includes("\n")) {
            reader.cancel();
            break;
        }
    }
    return text;
}

export class VialsView {
    constructor(onTarget) {
        this.input = $("target_share");
        this.input.value = DEFAULT_TARGET;
        this.rows = null; // {optimal, greedy}: the first session's texts by stock, from 0 vials
        this.demand = "";
        this.generation = 0; // a new run's rows replace those being read for an earlier one
        this.input.addEventListener("input", () => {
            this.update();
            onTarget();
        });
    }

    // The share typed, as text, or null (with the refusal beside it).
    target() {
        const read = readField(TARGET_FIELD, this.input.value);
        $("target_share-refusal").textContent = read.error || "";
        // On a phone the hint shows beside a refusal, as in the form.
        this.input.closest(".field").classList.toggle("refused", Boolean(read.error));
        if (read.error) {
            this.input.setAttribute("aria-invalid", "true");
            return null;
        }
        this.input.removeAttribute("aria-invalid");
        return read.text;
    }

    // "target_share=0.9" for the address, when not the usual share.
    query() {
        const target = this.target();
        return target === null || target === DEFAULT_TARGET ? "" : "target_share=" + target;
    }

    setFromAddress(text) {
        this.input.value = text === undefined ? DEFAULT_TARGET : text;
    }

    clear() {
        this.rows = null;
        ++this.generation;
        $("order").hidden = true;
    }

    // The two files' first rows, once they can be read; demand: the
    // patients expected, as given to the calculator.
    async show(parts, demand) {
        const generation = this.generation;
        const [optimal, greedy] = await Promise.all([firstLine(parts["ExpectedVaccinations.CSV"]),
                                                     firstLine(parts["GreedyExpectedVaccinations.CSV"])]);
        if (generation !== this.generation) {
            return;
        }
        this.rows = { optimal: firstSessionByStock(optimal), greedy: firstSessionByStock(greedy) };
        this.demand = demand;
        this.update();
    }

    update() {
        if (this.rows === null) {
            return;
        }
        const section = $("order");
        section.hidden = false;
        const answer = $("order-answer");
        const chart = $("order-chart");
        const target = this.target();
        answer.textContent = "";
        chart.textContent = "";
        if (target === null) {
            return;
        }
        const most = this.rows.optimal.length - 1;
        const optimal = vialsForTarget(this.rows.optimal, target, this.demand);
        const greedy = vialsForTarget(this.rows.greedy, target, this.demand);
        const unreachable = `not reachable with up to ${most} vials`;
        const needed = (name, found) => found === null
            ? figure(name, "", unreachable)
            : figure(name, String(found), `${found} ${found === 1 ? "vial" : "vials"}`);
        const percent = shareAsPercent(target);
        if (optimal === null) {
            answer.append(`How many vials to order: to vaccinate ${percent} of the expected patients: `,
                          needed("vials_for_target", null), " (always opening: ",
                          needed("greedy_vials_for_target", greedy), "). More vials in stock in the form show more.");
        } else {
            answer.append(`How many vials to order: to vaccinate ${percent} of the expected patients you need `,
                          needed("vials_for_target", optimal), " (always opening: ",
                          needed("greedy_vials_for_target", greedy), ").");
        }
        const numbers = { optimal: this.rows.optimal.map(Number), greedy: this.rows.greedy.map(Number) };
        const goal = Number(target) * Number(this.demand);
        const figureBox = document.createElement("figure");
        const caption = document.createElement("figcaption");
        caption.textContent = `Expected vaccinations over all sessions against the vials in stock at the start, 0 to ` +
            `${most}, optimal policy and always open; the target is ${percent} of ${this.demand} patients. The ` +
            "values are the first rows of ExpectedVaccinations.CSV and GreedyExpectedVaccinations.CSV.";
        const scroll = document.createElement("div");
        scroll.className = "chart-scroll";
        scroll.tabIndex = 0;
        scroll.setAttribute("role", "region");
        scroll.setAttribute("aria-label", "Chart of the vaccinations by vials in stock, scrolls sideways");
        scroll.append(drawVialsChart(numbers, goal, optimal));
        figureBox.append(caption, scroll);
        chart.append(figureBox);
    }
}
