// The run's results as a workbook for a spreadsheet, Results.xlsx: a Summary
// sheet in words (both policies' figures, with their units, and the clinic),
// then the five result files as labelled sheets. Every figure is a cell
// holding the calculator's exact value (read from its text); the cell's
// number format rounds it for reading. Here the sheets are formed as rows of
// cells ({value, format, fontWeight}, null for an empty cell); the library
// that writes the file takes them as they are, with each sheet's print
// settings (print: its print area, the rows and columns printed on every
// page, the pages across and down it is fitted to), which
// workbook-print.mjs writes into the file.
import { slotEndText } from "./clock.mjs";

// The result files, as the calculator writes them: one row per session from
// the first session to the last, one field per number of vials in stock at
// the session's opening from all the vials down to 1, each followed by a comma.
export const RESULT_TABLES = [
    { file: "OptimalClose.CSV", sheet: "Close threshold", format: "0",
      title: "The close threshold, optimal policy: the last slot at which to open a new vial for a patient who " +
             "finds no opened dose left (slot number)" },
    { file: "ExpectedVaccinations.CSV", sheet: "Vaccinations optimal", format: "0.00",
      title: "Expected vaccinations from the session's opening to the end of the last session, optimal policy " +
             "(people)" },
    { file: "GreedyExpectedVaccinations.CSV", sheet: "Vaccinations always open", format: "0.00",
      title: "Expected vaccinations from the first session's opening to the end of the last session, always " +
             "open (people; the first session only)" },
    { file: "ExpectedOpen.CSV", sheet: "Vials opened optimal", format: "0.00",
      title: "Expected vials opened from the session's opening to the end of the last session, optimal policy " +
             "(vials)" },
    { file: "GreedyExpectedOpen.CSV", sheet: "Vials opened always open", format: "0.00",
      title: "Expected vials opened from the session's opening to the end of the last session, always open " +
             "(vials)" },
];

export const WORKBOOK_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A spreadsheet's sheet holds at most this many columns and rows.
export const SHEET_COLUMNS = 16384;
export const SHEET_ROWS = 1048576;
// The heading rows above a table's sessions, and its column of labels.
const TABLE_HEADING_ROWS = 3;
// The figures of one table a workbook is made for: larger tables would take
// the browser's worker hundreds of megabytes (and a spreadsheet a long time
// to open); their files remain.
export const WORKBOOK_FIGURES = 1048576;

// Whether the tables of a clinic go into a workbook: a column per number of
// vials in stock beside the sessions' labels, a row per session below the
// headings, and at most WORKBOOK_FIGURES figures in each.
export function fitsWorkbook(sessions, vials) {
    return vials + 1 <= SHEET_COLUMNS && sessions + TABLE_HEADING_ROWS <= SHEET_ROWS &&
           sessions * vials <= WORKBOOK_FIGURES;
}

const bold = (value) => ({ value, fontWeight: "bold" });
const text = (value) => ({ value });

// The height of a row in points whose text wraps in a width of about
// `chars` characters: a line of 15 points for each line it takes.
function wrappedHeight(words, chars) {
    return 15 * Math.max(1, Math.ceil(String(words).length / chars));
}

// A text across the Summary's four columns, wrapped within them.
const SUMMARY_WIDTHS = [52, 18, 18, 18];
const SUMMARY_CHARS = SUMMARY_WIDTHS.reduce((sum, width) => sum + width, 0) - 6;
const across = (cell) => ({ ...cell, columnSpan: SUMMARY_WIDTHS.length, wrap: true,
                            height: wrappedHeight(cell.value, SUMMARY_CHARS) });

// A spreadsheet's name of column k (0 for A).
export function columnName(k) {
    let name = "";
    for (let n = k + 1; n > 0; n = Math.floor((n - 1) / 26)) {
        name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
    }
    return name;
}

// A number read from the calculator's text, with its format for reading; a
// text that is no finite number stays text.
function numberCell(written, format) {
    const value = Number(written);
    if (written.trim() === "" || !Number.isFinite(value)) {
        return { value: written };
    }
    return format === undefined ? { value } : { value, format };
}

// A result file's fields by row, in the file's order (sessions first to last,
// vials from the full stock down to 1); with no vial in stock a session's
// row is empty, and still a row.
export function fileRows(csv) {
    const lines = csv.split("\n");
    if (lines[lines.length - 1] === "") {
        lines.pop(); // the last line end, or an empty file
    }
    return lines.map((line) => {
        const fields = line.split(",");
        fields.pop(); // every field is followed by a comma
        return fields;
    });
}

const vialsWords = (count) => `${count} vial${count === 1 ? "" : "s"}`;

// One result file as a sheet: its title and unit, how to read it, the
// columns' labels ("1 vial", "2 vials", ...), then a row per session in
// calendar order ("Session 1" first). The file's rows already run from the
// first session to the last; its fields run from the full stock down, so
// each row is turned round to put the vials in stock in ascending order.
// A table sheet is printed on landscape pages, fitted to about this many of
// its columns across a page, as many pages down as it takes, with its column
// labels and its sessions' labels on every page.
const PRINTED_COLUMNS = 20;

// clock (the close threshold only): {start, hours, slots} when the sessions
// have clock times, and the cells then give the time the threshold's slot
// ends, as the wall card does (OptimalClose.CSV keeps the slot numbers).
export function tableSheet(table, csv, clock = null) {
    const rows = fileRows(csv);
    const vials = rows.length > 0 ? rows[0].length : 0;
    const labels = [bold("Session \\ vials in stock at its opening")];
    for (let count = 1; count <= vials; ++count) {
        labels.push(bold(vialsWords(count)));
    }
    const timed = clock !== null && table.file === "OptimalClose.CSV";
    const title = timed ? "The close threshold, optimal policy: the time by which the slot of a patient who finds " +
                          "no opened dose left must end for a new vial to be opened (clock time, hh:mm; the slot " +
                          `numbers are in ${table.file})`
                        : table.title;
    const data = [
        [bold(title)],
        [text(`Rows: the sessions in calendar order, session 1 first, as in ${table.file}. Columns: the vials in ` +
              `stock at the session's opening, from 1 up to ${vials} (the file runs from ${vials} down to 1). ` +
              (timed ? "Each cell gives the time its slot ends: slot c of N ends at the start + c × the length / " +
                       "N, rounded down to the minute."
                     : "Each cell holds the file's value; its format rounds it for reading."))],
        labels,
    ];
    const cell = timed ? (written) => text(slotEndText(clock.start, clock.hours, Number(written), clock.slots))
                       : (written) => numberCell(written, table.format);
    rows.forEach((fields, session) => {
        const row = [bold(`Session ${session + 1}`)];
        for (let i = fields.length - 1; i >= 0; --i) {
            row.push(cell(fields[i]));
        }
        data.push(row);
    });
    return { sheet: table.sheet, data, columns: [{ width: 34 }], stickyRowsCount: TABLE_HEADING_ROWS,
             stickyColumnsCount: 1, orientation: "landscape",
             print: { area: `A1:${columnName(vials)}${data.length}`, titleRows: [TABLE_HEADING_ROWS, TABLE_HEADING_ROWS],
                      titleColumns: "A", across: Math.max(1, Math.ceil((vials + 1) / PRINTED_COLUMNS)), down: 0 } };
}

// The planners' figures of a policy, as the sweep names them after the
// policy's prefix: words with the unit, and the format that rounds them.
const FIGURES = [
    { name: "vaccinations", words: "Expected people vaccinated (people)", format: "0" },
    { name: "vials_opened", words: "Expected vials opened (vials)", format: "0.0" },
    { name: "doses_wasted", words: "Expected doses wasted (doses)", format: "0" },
    { name: "wastage_rate", words: "Wastage rate (percent of the doses opened)", format: "0.0%" },
    { name: "wastage_factor", words: "Doses opened for each dose given (wastage factor)", format: "0.00" },
    { name: "unvaccinated", words: "People expected but not vaccinated (people)", format: "0" },
];
const COST_FIGURES = [
    { name: "cost_per_vaccination", words: "Cost of the doses opened, per vaccination (in the price's currency)",
      format: "0.00" },
    { name: "cost_of_doses_wasted", words: "Cost of the doses wasted (in the price's currency)", format: "0.00" },
];

// The figures set side by side when opened vials are kept: the optimal
// policy's, kept against discarded at each session's end, as the answer's
// line and the report's section on kept vials give them.
const KEEPING_FIGURES = ["vaccinations", "doses_wasted", "vials_opened", "wastage_rate"];

// The Summary sheet: the answer's figures for the optimal policy and for
// always opening (and the best clinic rule once it is known), each as the
// sweep's exact value with a format for reading, the rates as percentages;
// then the clinic. row: the clinic's line of a sweep ({column: text}, with
// best_last_slot_wastage_rate when the rule is known); clinic: the answer's
// sentence about the clinic; parameters: [{label, text, unit}] in the form's
// order, the options set among them (and the clock times, when given).
// more: {clock: {start, hours, slots} when the sessions have clock times,
// the rule then said as the time to stop opening; keeping: {k, row} with
// opened vials kept for k later sessions, row the same clinic's line with
// them discarded}. Every heading wraps within its column, and the sheet
// prints on one page.
export function summarySheet(row, clinic, parameters, more = {}) {
    const { clock = null, keeping = null } = more;
    const stopAt = clock !== null && "best_last_slot" in row
        ? slotEndText(clock.start, clock.hours, Number(row.best_last_slot), clock.slots) : null;
    const policies = [["optimal", "Optimal policy"], ["greedy", "Always open"]];
    if ("best_last_slot" in row) {
        policies.push(["best_last_slot", stopAt !== null
            ? `Stop opening new vials after ${stopAt} (the end of slot ${row.best_last_slot})`
            : `Open a new vial for a late patient up to slot ${row.best_last_slot}`]);
    }
    const figures = [...FIGURES, ...("optimal_cost_per_vaccination" in row ? COST_FIGURES : [])];
    const heading = (words) => ({ ...bold(words), wrap: true });
    const headings = (words) => {
        const cells = words.map(heading);
        const tallest = Math.max(...words.map((w, i) => wrappedHeight(w, SUMMARY_WIDTHS[i] - 2)));
        cells[0] = { ...cells[0], height: tallest };
        return cells;
    };
    const label = (words) => ({ ...text(words), wrap: true, height: wrappedHeight(words, SUMMARY_WIDTHS[0] - 2) });
    const data = [
        [across(bold("Summary: the clinic's expected figures by policy"))],
        [across(text(clinic))],
        [across(text("Each figure holds the calculator's exact value; its format rounds it for reading. Doses " +
                     "wasted and people not vaccinated are 0 where rounding alone would leave them a hair below 0."))],
        [],
        headings(["Figure", ...policies.map(([, words]) => words)]),
    ];
    for (const figure of figures) {
        data.push([label(figure.words), ...policies.map(([prefix]) => {
            const written = row[`${prefix}_${figure.name}`];
            return written === undefined || written === "" ? null : numberCell(written, figure.format);
        })]);
    }
    if ("best_last_slot" in row) {
        data.push([label("Last slot to open a new vial for a late patient (slot number)"), null, null,
                   numberCell(row.best_last_slot, "0")]);
    }
    if (stopAt !== null) {
        data.push([label("Stop opening new vials after (clock time, the end of that slot)"), null, null,
                   { ...text(stopAt), align: "right" }]);
    }
    if (keeping !== null) {
        const k = keeping.k;
        data.push([], [across(bold(`Opened vials kept for up to ${k} later session${k === 1 ? "" : "s"}, against ` +
                                   "discarded at each session's end (optimal policy)"))],
                  headings(["Figure", `Kept for up to ${k} later session${k === 1 ? "" : "s"}`,
                            "Discarded at each session's end"]));
        for (const name of KEEPING_FIGURES) {
            const figure = FIGURES.find((entry) => entry.name === name);
            data.push([label(figure.words), ...[row, keeping.row].map((line) => {
                const written = line[`optimal_${name}`];
                return written === undefined || written === "" ? null : numberCell(written, figure.format);
            })]);
        }
    }
    data.push([], [bold("The clinic")], headings(["Parameter", "Value", "Unit"]));
    for (const parameter of parameters) {
        const value = /^[0-9.eE+-]+$/.test(parameter.text) ? numberCell(parameter.text)
                                                           : { ...text(parameter.text), wrap: true };
        data.push([label(parameter.label), value, text(parameter.unit)]);
    }
    return { sheet: "Summary", data, columns: SUMMARY_WIDTHS.map((width) => ({ width })), orientation: "portrait",
             print: { area: `A1:${columnName(SUMMARY_WIDTHS.length - 1)}${data.length}`, across: 1, down: 1 } };
}

// The workbook's sheets: the Summary, then the five files in the order of
// RESULT_TABLES. csvTexts: {file name: text}; more: as summarySheet takes it.
export function workbookSheets(csvTexts, row, clinic, parameters, more = {}) {
    return [summarySheet(row, clinic, parameters, more),
            ...RESULT_TABLES.map((table) => tableSheet(table, csvTexts[table.file], more.clock || null))];
}
