// The market days drawn before the run: the patients expected in each
// session, as the form now stands, under the market days' field.
import { $ } from "./dom.mjs";
import { readField } from "./numbers.mjs";
import { repeatedOver, patternWords, patientsBySession } from "./market-days.mjs";
import { drawPatientsChart } from "./charts.mjs";
import { forReading } from "./format.mjs";

export class MarketDaysView {
    constructor(fields) {
        this.byName = Object.fromEntries(fields.map((field) => [field.name, field]));
        this.figure = document.createElement("figure");
        this.figure.id = "market-days-chart";
        this.figure.className = "market-days";
        this.figure.hidden = true;
        $("session_demand").closest(".field").after(this.figure);
        for (const name of ["sessions", "demand", "session_demand"]) {
            $(name).addEventListener("input", () => this.update());
        }
    }

    update() {
        const read = (name) => readField(this.byName[name], $(name).value);
        const [sessions, demand, shares] = ["sessions", "demand", "session_demand"].map(read);
        const figure = this.figure;
        const pieces = sessions.error || demand.error || shares.error || shares.value === null ? null
            : repeatedOver(shares.text.split(","), sessions.value);
        if (pieces === null || pieces.length === 0) {
            figure.hidden = true;
            figure.textContent = "";
            return;
        }
        const perSession = patientsBySession(demand.value, pieces.map(Number));
        const low = Math.min(...perSession);
        const high = Math.max(...perSession);
        const caption = document.createElement("figcaption");
        const pattern = patternWords(shares.value.length, sessions.value);
        caption.textContent = `Patients expected in each session: ` +
            (low === high ? `${forReading(low)} in every session` : `from ${forReading(low)} to ${forReading(high)}`) +
            (pattern === "" ? "" : ` (${pattern})`) + ".";
        const scroll = document.createElement("div");
        scroll.className = "chart-scroll";
        scroll.tabIndex = 0;
        scroll.setAttribute("role", "region");
        scroll.setAttribute("aria-label", "Chart of the patients of each session, scrolls sideways");
        scroll.append(drawPatientsChart(perSession));
        figure.textContent = "";
        figure.append(caption, scroll);
        figure.hidden = false;
    }
}
