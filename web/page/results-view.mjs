// The results of a run: the five files as soon as they are made, the answer
// with them, the rule once it is known, then the report in its frame.
import { stockColumns } from "./delivery-pattern.mjs";
import { $, DownloadLinks, figure, partText } from "./dom.mjs";
import { clinicName, fixedForReading, forReading, percentForReading, secondsSince } from "./format.mjs";
import { sweepLine, summaryCsv } from "./tables.mjs";
import { refusalsByField, settingWords } from "./messages.mjs";
import { slotEndText } from "./clock.mjs";
import { cardHeadline } from "./card-words.mjs";
import { CLOCK_FIELDS } from "./fields.mjs";
import { fitsWorkbook, SHEET_COLUMNS, SHEET_ROWS, WORKBOOK_FIGURES, WORKBOOK_TYPE } from "./workbook.mjs";

const RESULT_FILES = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                      "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"];
const REPORT_FILE = "Report.html";
const WORKBOOK_FILE = "Results.xlsx";

export class ResultsView {
    // fields: the clinic's fields; form: the FormView; status: the StatusLine.
    constructor(fields, form, status, vials) {
        this.vials = vials;
        this.fields = fields;
        this.argumentNames = fields.filter((field) => !field.option).map((field) => field.name);
        this.form = form;
        this.status = status;
        this.area = $("results");
        this.links = new DownloadLinks();
        // The run shown: its six arguments' texts as given to the
        // calculator, by name (arguments), its options ({name: text}, ""
        // for those not set) and the same as the planner gave them
        // (shownOptions), and its times (from Run to the five files).
        this.run = null;
        // The run's five files (Blobs), and the worker writing the workbook
        // of the latest answer, if any.
        this.files = null;
        this.workbookWorker = null;
    }

    // A new run: what was shown before is put away.
    start(run) {
        this.run = run;
        const area = this.area;
        area.dataset.state = "running";
        delete area.dataset.files;
        delete area.dataset.rule;
        delete area.dataset.order;
        delete area.dataset.keeping;
        delete area.dataset.workbook;
        delete $("timing").dataset.ruleMs;
        this.files = null;
        this.notKept = null; // with opened vials kept: the same clinic's line with them discarded
        this.stopWorkbook();
        $("summary-keeping").hidden = true;
        $("summary-keeping").textContent = "";
        $("summary-demand").hidden = true;
        $("summary-demand").textContent = "";
        $("summary-deliveries").hidden = true;
        $("summary-deliveries").textContent = "";
        this.row = null;
        this.cardWords = null;
        $("results-message").textContent = "";
        $("results-body").hidden = true;
        $("stale").hidden = true;
        delete area.dataset.stale;
        this.vials.clear();
    }

    failed(text) {
        this.area.dataset.state = "failed";
        $("results-message").textContent = text;
        this.status.set(0, "");
    }

    // The five files, as soon as they are made.
    showFiles(parts) {
        this.links.releaseAll();
        const name = clinicName(this.run.arguments);
        const list = $("downloads");
        list.textContent = "";
        this.files = parts;
        for (const file of RESULT_FILES) {
            this.links.add(list, file, `${name}-${file}`, parts[file], "text/csv");
        }
        $("report-wait").textContent = "The report is made after the answer.";
        $("report").hidden = true;
        $("report-actions").hidden = true;
        $("results-body").hidden = false;
        $("timing").textContent = `Computed in this browser: the five files in ${secondsSince(this.run.started, this.run.filesReady)}.`;
        $("timing").dataset.filesMs = (this.run.filesReady - this.run.started).toFixed(0);
        // How many vials to order, once the two files' first rows are read.
        // With deliveries or a fridge's limit the first row's columns are the
        // first session's stock after its delivery, not vials to order: the
        // section is left out (the report answers how many each delivery needs).
        const run = this.run;
        const options = run.options || {};
        if (options.deliveries || options.storage_limit) {
            this.vials.clear();
            this.area.dataset.order = "none";
            return;
        }
        this.vials.show(parts, run.arguments.demand).then(() => {
            if (this.run === run) {
                this.area.dataset.order = "ready";
            }
        });
    }

    // The sweep's line of this clinic, as {column: text}, with the rule's
    // wastage rate when it is known.
    summaryRow(parts) {
        const row = sweepLine(partText(parts, "summary.csv"));
        if (row !== null && parts.best_last_slot_wastage_rate) {
            row.best_last_slot_wastage_rate = partText(parts, "best_last_slot_wastage_rate");
        }
        return row;
    }

    // The answer, with the summary table: with the five files, brought into
    // view and announced, and again with the rule once it is known, which
    // alone is announced then.
    showSummary(parts) {
        const row = this.summaryRow(parts);
        if (row === null) {
            return;
        }
        // What the wall card's headline says, with the five files.
        if (partText(parts, "card_open_above") !== "") {
            const single = partText(parts, "card_single_slot");
            this.cardWords = { openAbove: Number(partText(parts, "card_open_above")),
                               largest: Number(partText(parts, "card_largest_stock")),
                               single: single === "" ? null : Number(single) };
        }
        this.row = row;
        const [sentence, rule] = this.writeSummary(row);
        const list = $("downloads");
        this.links.remove(list, "Summary.csv");
        const before = list.firstChild;
        this.links.add(list, "Summary.csv", clinicName(this.run.arguments) + "-Summary.csv",
                       summaryCsv(row, this.argumentNames, this.run.options), "text/csv");
        list.insertBefore(list.lastChild, before);
        this.offerWorkbook(row);
        if ("best_last_slot" in row) {
            this.area.dataset.rule = "ready";
            this.run.ruleReady = this.run.ruleReady || performance.now();
            $("timing").dataset.ruleMs = (this.run.ruleReady - this.run.started).toFixed(0);
        }
        if (this.area.dataset.files === "ready") {
            $("announce").textContent = rule;
            return;
        }
        this.area.dataset.files = "ready";
        if (this.keptFor() >= 1) {
            $("summary-keeping").hidden = false;
            $("summary-keeping").textContent = "Kept against discarded: being worked out (the same clinic with " +
                "opened vials discarded at each session's end)…";
        }
        $("announce").textContent = sentence;
        // Focused first: the field left by the focus folds its hint away on
        // a phone, which moves the card.
        const card = $("summary");
        card.focus({ preventScroll: true });
        card.scrollIntoView({ block: "start" });
    }

    // The workbook, Results.xlsx, after Summary.csv: the answer's figures in
    // words and the five files as labelled sheets, made again with each
    // answer (the rule added once it is known); only the latest is offered.
    offerWorkbook(row) {
        const run = this.run;
        const list = $("downloads");
        this.stopWorkbook();
        delete this.area.dataset.workbook;
        const clear = () => {
            this.links.remove(list, WORKBOOK_FILE);
            $("workbook-refused")?.remove();
        };
        // What was offered before goes; the new item comes after Summary.csv.
        const offer = (item) => {
            const summary = list.querySelector('a[data-download="Summary.csv"]');
            if (summary !== null) {
                summary.parentElement.after(item);
            } else {
                list.prepend(item);
            }
        };
        const refused = (words) => {
            const item = document.createElement("li");
            item.id = "workbook-refused";
            item.textContent = words;
            clear();
            offer(item);
        };
        const number = (count) => count.toLocaleString("en");
        // The tables' width: every stock they hold, to the fridge's limit with deliveries.
        const runOptions = run.options || {};
        const columns = stockColumns(Number(run.arguments.vials), Number(run.arguments.sessions),
                                     runOptions.deliveries || "", runOptions.storage_limit || "");
        if (!fitsWorkbook(Number(run.arguments.sessions), columns)) {
            refused(`${WORKBOOK_FILE} is not offered for tables this large: it is made for tables of at most ` +
                    `${number(WORKBOOK_FIGURES)} figures (sessions × vials in stock), and a spreadsheet's sheet ` +
                    `holds at most ${number(SHEET_COLUMNS)} columns and ${number(SHEET_ROWS)} rows. The five ` +
                    "files above hold every figure.");
            return;
        }
        const parameters = this.fields.filter((field) => !field.option || run.options[field.name])
            .map((field) => ({ label: field.label, unit: field.unit,
                               text: field.option ? run.options[field.name] : run.arguments[field.name] }));
        // The clock times and, with opened vials kept, the same clinic with
        // them discarded, where the answer says them.
        const more = {};
        if (run.clock) {
            const [start, hours] = CLOCK_FIELDS;
            parameters.push({ label: start.label, text: run.clock.startText, unit: "24-hour clock" },
                            { label: hours.label, text: run.clock.hoursText, unit: hours.unit });
            more.clock = { start: run.clock.start, hours: run.clock.hours, slots: Number(run.arguments.slots) };
        }
        if (this.keptFor() >= 1 && this.notKept) {
            more.keeping = { k: this.keptFor(), row: this.notKept };
        }
        // Written in a worker of its own, made from the page's worker source
        // (which holds the workbook's writer), so that the page keeps answering
        // and the calculator's worker goes on with the report meanwhile.
        const source = new Blob([$("worker-source").textContent], { type: "text/javascript" });
        const url = URL.createObjectURL(source);
        const worker = new Worker(url);
        URL.revokeObjectURL(url);
        this.workbookWorker = worker;
        worker.onmessage = (event) => {
            this.stopWorkbook();
            if (event.data.kind !== "workbook") {
                refused(`${WORKBOOK_FILE} could not be made: ${event.data.message}`);
                return;
            }
            clear();
            this.links.add(list, WORKBOOK_FILE, `${clinicName(run.arguments)}-${WORKBOOK_FILE}`, event.data.blob,
                           WORKBOOK_TYPE);
            offer(list.lastChild);
            this.area.dataset.workbook = "ready";
        };
        worker.onerror = (event) => {
            event.preventDefault();
            this.stopWorkbook();
            refused(`${WORKBOOK_FILE} could not be made: ${event.message}`);
        };
        const files = Object.fromEntries(RESULT_FILES.map((name) => [name, this.files[name]]));
        worker.postMessage({ kind: "workbook", files, row, clinic: $("summary-clinic").textContent, parameters, more });
    }

    // The workbook's worker, if one is writing, ended: its answer is no
    // longer wanted (a newer answer or run), or has come.
    stopWorkbook() {
        if (this.workbookWorker !== null) {
            this.workbookWorker.terminate();
            this.workbookWorker = null;
        }
    }

    // The later sessions an opened vial is kept for in the run shown (0: not kept).
    keptFor() {
        return Number(this.run.options.keep_open || "0");
    }

    // With opened vials kept: one line of the answer setting the run against
    // the same clinic with opened vials discarded at each session's end
    // (parts: that clinic's line of a sweep), the optimal policy's people
    // vaccinated and doses wasted, as the report's section on kept vials.
    showKeeping(parts) {
        const without = sweepLine(partText(parts, "summary_not_kept.csv"));
        const row = this.row;
        if (without === null || row === null) {
            return;
        }
        const line = $("summary-keeping");
        line.textContent = "";
        const k = this.keptFor();
        const shown = (name, from, column) => figure(name, from[column], forReading(Number(from[column])));
        const strong = document.createElement("strong");
        strong.append(`Opened vials kept for up to ${k} later session${k === 1 ? "" : "s"}`);
        line.append(strong, ": ", shown("kept_optimal_vaccinations", row, "optimal_vaccinations"),
                    " people vaccinated against ", shown("not_kept_optimal_vaccinations", without, "optimal_vaccinations"),
                    " if they were discarded at each session's end; doses wasted ",
                    shown("kept_optimal_doses_wasted", row, "optimal_doses_wasted"), " against ",
                    shown("not_kept_optimal_doses_wasted", without, "optimal_doses_wasted"), ".");
        line.hidden = false;
        this.area.dataset.keeping = "ready";
        $("announce").textContent = line.textContent;
        // The workbook made again, with the comparison.
        this.notKept = without;
        this.offerWorkbook(row);
    }

    writeSummary(row) {
        const card = $("summary-text");
        card.textContent = "";
        const n = (name) => Number(row[name]);
        const put = (...pieces) => {
            for (const piece of pieces) {
                card.append(typeof piece === "string" ? document.createTextNode(piece) : piece);
            }
        };
        const { sessions, demand, vials, vial_size: size, slots } = this.run.arguments;
        const clock = this.run.clock;
        const gain = n("optimal_vaccinations") - n("greedy_vaccinations");
        const optimal = figure("optimal_vaccinations", row.optimal_vaccinations, forReading(n("optimal_vaccinations")));
        const greedy = figure("greedy_vaccinations", row.greedy_vaccinations, forReading(n("greedy_vaccinations")));
        const wastedOptimal = figure("optimal_doses_wasted", row.optimal_doses_wasted, forReading(n("optimal_doses_wasted")));
        const wastedGreedy = figure("greedy_doses_wasted", row.greedy_doses_wasted, forReading(n("greedy_doses_wasted")));
        const rateOptimal = figure("optimal_wastage_rate", row.optimal_wastage_rate, percentForReading(n("optimal_wastage_rate")));
        const rateGreedy = figure("greedy_wastage_rate", row.greedy_wastage_rate, percentForReading(n("greedy_wastage_rate")));
        const strong = document.createElement("strong");
        if (gain >= 0.05) {
            strong.append(figure("vaccinations_gained", String(gain), "+" + forReading(gain)),
                          " people vaccinated");
            put(strong, " (", optimal, " against ", greedy, ` with always open) with the same ${vials} vials; `,
                "doses wasted ", wastedOptimal, " against ", wastedGreedy, " (", rateOptimal, " against ", rateGreedy,
                "); ");
        } else {
            strong.append("Always opening a vial is as good as it gets here");
            put(strong, ": ", optimal, ` people vaccinated with the ${vials} vials (always open: `, greedy, "); ",
                "doses wasted ", wastedOptimal, " (", rateOptimal, "); ");
        }
        // The rule, once the clinic rules are compared.
        const rule = document.createElement("span");
        rule.id = "summary-rule";
        if (!("best_last_slot" in row)) {
            rule.append("rule: being worked out (every last opening slot compared)…");
        } else if (n("best_last_slot") >= Number(slots)) {
            rule.append("rule: open a new vial for every late patient, up to the last slot (",
                        figure("best_last_slot", row.best_last_slot, row.best_last_slot), ` of ${slots}` +
                        (clock ? `, until the session ends at ${slotEndText(clock.start, clock.hours, Number(slots), Number(slots))}).` : ")."));
        } else if (clock) {
            const time = slotEndText(clock.start, clock.hours, n("best_last_slot"), Number(slots));
            rule.append("rule: ", figure("stop_opening_after", time, `stop opening new vials after ${time}`),
                        " (the end of slot ", figure("best_last_slot", row.best_last_slot, row.best_last_slot),
                        ` of ${slots}; `,
                        figure("best_last_slot_vaccinations", row.best_last_slot_vaccinations,
                               forReading(n("best_last_slot_vaccinations"))),
                        " people vaccinated by this rule).");
        } else {
            rule.append("rule: open a new vial for a late patient only up to slot ",
                        figure("best_last_slot", row.best_last_slot, row.best_last_slot), ` of ${slots} (`,
                        figure("best_last_slot_vaccinations", row.best_last_slot_vaccinations,
                               forReading(n("best_last_slot_vaccinations"))),
                        " people vaccinated by this rule).");
        }
        put(rule);
        // Where the best action depends on the stock, the wall card's
        // headline in its own words.
        const words = this.cardWords;
        if (words !== null && words.openAbove > 0 && words.single === null) {
            const slotText = (c) => clock ? slotEndText(clock.start, clock.hours, c, Number(slots)) : `slot ${c}`;
            const stock = document.createElement("span");
            stock.id = "summary-card";
            stock.dataset.field = "card_rule";
            stock.dataset.openAbove = String(words.openAbove);
            stock.append(" The wall card: " + cardHeadline(words.openAbove, words.largest, Number(slots), words.single,
                                                           slotText));
            put(stock);
        }
        this.writeFigures(row);
        $("summary-clinic").textContent = `For ${demand} patients expected over ${sessions} sessions of ${slots} ` +
            `slots, with ${vials} vials of ${size} doses in stock` +
            this.settings().map((words) => "; " + words).join("") +
            ". Expected figures: single days vary around them.";
        // Hidden columns for scripts: every figure of the sweep's line.
        const names = this.fields.map((field) => field.name);
        for (const name of Object.keys(row)) {
            if (!$("summary").querySelector(`[data-field="${name}"]`) && !names.includes(name) && name !== "row") {
                const hidden = figure(name, row[name], "");
                hidden.hidden = true;
                card.appendChild(hidden);
            }
        }
        return [card.textContent, rule.textContent];
    }

    // The options of the run shown, in the page's words.
    settings() {
        return this.fields.filter((field) => field.option && this.run.options[field.name])
            .map((field) => settingWords(field, this.run.options[field.name],
                                         this.run.shownOptions[field.name]));
    }

    // The report's list of the options set, in the page's words rather
    // than the command line's, in the frame (the file offered for download
    // stays the calculator's).
    wordReport(page) {
        const options = page.querySelector('dd[data-parameter="options"]');
        if (options !== null) {
            const words = this.settings().join("; ") + "; everything else as usual";
            options.textContent = words.charAt(0).toUpperCase() + words.slice(1);
            const term = options.previousElementSibling;
            if (term !== null && term.tagName === "DT") {
                term.textContent = "More about the clinic";
            }
        }
    }

    // The wall card in the frame with clock times: each cell, and each slot
    // the card's words and its rule name, the time the slot ends, and the
    // lead saying so (the file offered for download keeps the slot numbers).
    timeCard(page) {
        const card = page.getElementById("threshold-card");
        if (card === null) {
            return;
        }
        const clock = this.run.clock;
        const slots = Number(this.run.arguments.slots);
        const time = (k) => slotEndText(clock.start, clock.hours, k, slots);
        for (const cell of card.querySelectorAll("td.card-cell")) {
            cell.textContent = time(Number(cell.dataset.value));
        }
        for (const cell of card.querySelectorAll("span.card-cell > b")) {
            cell.textContent = time(Number(cell.parentElement.dataset.value));
        }
        for (const cell of card.querySelectorAll("td.card-band, span.card-slot")) {
            cell.textContent = time(Number(cell.dataset.value));
        }
        const end = time(slots);
        const lead = card.querySelector("p.card-lead");
        if (lead !== null) {
            lead.textContent = "A patient arrives after the opening and finds no opened dose left. Find the " +
                "session's row and the column of the vials left in stock, not yet opened, at that moment: open a new vial " +
                "when the patient's slot ends by the time written there, and stop opening new vials after it. " +
                `Sessions run from ${time(0)} to ${end}, ${slots} slots; slot c ends at the start + c × the ` +
                "length / the slots, rounded down to the minute.";
        }
    }

    // The figures planners report, both policies side by side: doses opened
    // for each dose given, people expected but not vaccinated, and with a
    // price the cost of the doses opened for each vaccination.
    writeFigures(row) {
        const list = $("summary-figures");
        list.textContent = "";
        const n = (name) => Number(row[name]);
        const item = (words, name, shown) => {
            const line = document.createElement("li");
            line.append(words + ": ", figure("optimal_" + name, row["optimal_" + name], shown(n("optimal_" + name))),
                        " (always open: ", figure("greedy_" + name, row["greedy_" + name], shown(n("greedy_" + name))),
                        ")");
            list.appendChild(line);
        };
        item("Doses opened for each dose given (wastage factor)", "wastage_factor", (value) => fixedForReading(value, 2));
        item("People not vaccinated", "unvaccinated", forReading);
        if ("optimal_cost_per_vaccination" in row) {
            item("Cost of the doses opened, per vaccination", "cost_per_vaccination", (value) => fixedForReading(value, 2));
            item("Cost of the doses wasted", "cost_of_doses_wasted", (value) => fixedForReading(value, 2));
        }
    }

    // A refused or failed run: its message beside the fields it concerns.
    showRefusal(status, parts) {
        const argument = Number(partText(parts, "argument") || "0");
        const faultText = partText(parts, "fault");
        const { errors, words } = refusalsByField(this.fields, argument, partText(parts, "message"),
                                                  partText(parts, "memory_needed"), partText(parts, "memory_available"),
                                                  faultText ? JSON.parse(faultText) : {});
        this.area.dataset.state = status === 2 ? "refused" : "failed";
        $("results-body").hidden = true;
        if (Object.keys(errors).length > 0) {
            this.form.markRefusals(errors);
        } else {
            $("results-message").textContent = words;
        }
        this.status.set(0, status === 2 ? "Refused: nothing was computed." : "The run failed.");
    }

    // The end of a run: the answer and files if they have not come yet,
    // then the report, written into its frame in pieces.
    showRun(status, parts) {
        if (status !== 0) {
            this.showRefusal(status, parts);
            return;
        }
        const run = this.run;
        if (this.area.dataset.files !== "ready") {
            run.filesReady = run.filesReady || performance.now();
            this.showFiles(parts);
            this.showSummary(parts);
        }
        // What the advice comes to if the true demand is not the one entered.
        if (parts.demand_sentence) {
            $("summary-demand").textContent = partText(parts, "demand_sentence");
            $("summary-demand").hidden = false;
        }
        // With deliveries: the vials each delivery needs, and how often to deliver.
        if (parts.delivery_sentence) {
            $("summary-deliveries").textContent = partText(parts, "delivery_sentence");
            $("summary-deliveries").hidden = false;
        }
        const name = clinicName(run.arguments);
        const list = $("downloads");
        const reportUrl = this.links.add(list, REPORT_FILE, `${name}-${REPORT_FILE}`, parts[REPORT_FILE], "text/html");
        const now = performance.now();
        const timing = $("timing");
        timing.textContent = `Computed in this browser: the five files in ${secondsSince(run.started, run.filesReady)}, ` +
                             (run.ruleReady ? `the best rule in ${secondsSince(run.started, run.ruleReady)}, ` : "") +
                             `the report in ${secondsSince(run.started, now)}.`;
        timing.dataset.filesMs = (run.filesReady - run.started).toFixed(0);
        timing.dataset.reportMs = (now - run.started).toFixed(0);
        // A comparison asked for by the link may have started meanwhile: its
        // progress keeps the status line.
        const tell = (percent, words) => {
            if (this.status.busy !== "sweep") {
                this.status.set(percent, words);
            }
        };
        tell(null, "Showing the report…");
        this.links.add(list, "zip", name + ".zip", parts.zip, "application/zip");
        // The report written into the frame in pieces, one task each, the
        // frame's parser taking each piece as it comes, so that the page
        // never stops answering for long.
        parts[REPORT_FILE].text().then((html) => {
            const frame = $("report");
            let page = null;
            let at = 0;
            const writePiece = () => {
                if (!this.links.holds(reportUrl)) {
                    return; // a newer run has started
                }
                if (page === null) {
                    frame.hidden = false;
                    page = frame.contentDocument;
                    page.open();
                }
                page.write(html.slice(at, at + 65536));
                at += 65536;
                if (at < html.length) {
                    setTimeout(writePiece, 0);
                    return;
                }
                page.close();
                this.wordReport(page);
                if (this.run.clock) {
                    this.timeCard(page);
                }
                setTimeout(() => {
                    fitReport();
                    $("report-actions").hidden = false;
                    $("report-wait").textContent = "";
                    this.area.dataset.state = "done";
                    tell(100, "Done: the answer, the files and the report are ready.");
                }, 0);
            };
            setTimeout(writePiece, 0);
        });
    }

    // Cancelled: what is complete stays. Returns the words for the status line.
    cancelled() {
        this.area.dataset.state = "cancelled";
        const answer = this.area.dataset.files === "ready";
        const files = !$("results-body").hidden;
        const what = answer ? "the answer and the five files" : "the five files";
        if (files) {
            $("report-wait").textContent = `Cancelled before the report; ${what} above are complete.`;
            if (this.area.dataset.rule !== "ready" && $("summary-rule")) {
                $("summary-rule").textContent = "rule: not worked out, cancelled before the clinic rules were compared.";
            }
            if (this.keptFor() >= 1 && this.area.dataset.keeping !== "ready") {
                $("summary-keeping").textContent = "Kept against discarded: not worked out, cancelled before the " +
                    "same clinic with opened vials discarded was computed.";
            }
        }
        return files ? `Cancelled: ${what} are kept; the report was not made.`
                     : "Cancelled: nothing more is being computed.";
    }

    // Results that no longer match the form say so.
    markStale() {
        if (this.area.dataset.files === "ready" && this.area.dataset.stale !== "true") {
            this.area.dataset.stale = "true";
            $("stale").hidden = false;
        }
    }
}

// The report's frame as tall as its content.
export function fitReport() {
    const frame = $("report");
    const page = !frame.hidden && frame.contentDocument && frame.contentDocument.documentElement;
    if (page) {
        frame.style.height = "0px";
        frame.style.height = page.scrollHeight + 24 + "px";
    }
}

// The report printed from its frame: the whole of it (the answer and the
// rules on one page, then the wall card), or the wall card alone, which the
// report's print style keeps to one page when its body has the class
// print-card.
export function printReport(cardOnly) {
    const frame = $("report");
    const inner = !frame.hidden && frame.contentWindow && frame.contentDocument;
    if (!inner || !inner.body) {
        return;
    }
    inner.body.classList.toggle("print-card", cardOnly);
    const done = () => inner.body.classList.remove("print-card");
    frame.contentWindow.addEventListener("afterprint", done, { once: true });
    frame.contentWindow.print();
}
