// The results' workbook: its sheets' rows, headings and formats.
import { test } from "node:test";
import assert from "node:assert/strict";
import { RESULT_TABLES, fileRows, fitsWorkbook, summarySheet, tableSheet, workbookSheets }
    from "../../../web/page/workbook.mjs";
import { downloadName } from "../../../web/page/dom.mjs";

// A sheet's rows as plain values (null for an empty cell).
const values = (sheet) => sheet.data.map((row) => row.map((cell) => (cell === null ? null : cell.value)));

test("a result file's fields: every field followed by a comma, the greedy file's one row without a line end", () => {
    assert.deepEqual(fileRows("3,2,1,\n4,4,4,\n"), [["3", "2", "1"], ["4", "4", "4"]]);
    assert.deepEqual(fileRows("148.25,99.9997,1.234e-05,"), [["148.25", "99.9997", "1.234e-05"]]);
    // no vial in stock: a session's row is empty, and still a row
    assert.deepEqual(fileRows("\n\n"), [[], []]);
});

test("a table: sessions as rows in the file's (calendar) order, vials in stock ascending, headings in words", () => {
    // Two sessions, three vials: the file runs from 3 vials down to 1.
    const csv = "16,15,2,\n16,16,16,\n";
    const sheet = tableSheet(RESULT_TABLES[0], csv);
    assert.equal(sheet.sheet, "Close threshold");
    assert.match(sheet.data[0][0].value, /^The close threshold.*\(slot number\)$/);
    assert.match(sheet.data[1][0].value, /session 1 first.*from 1 up to 3 \(the file runs from 3 down to 1\)/);
    assert.deepEqual(values(sheet).slice(2), [
        ["Session \\ vials in stock at its opening", "1 vial", "2 vials", "3 vials"],
        ["Session 1", 2, 15, 16],
        ["Session 2", 16, 16, 16],
    ]);
    assert.ok(sheet.data.slice(3).every((row) => row.slice(1).every((cell) => cell.format === "0")));
    assert.equal(sheet.stickyRowsCount, 3);
    assert.equal(sheet.stickyColumnsCount, 1);
});

test("an expectation keeps the file's exact value, rounded by its format; a text that is no number stays text", () => {
    const sheet = tableSheet(RESULT_TABLES[1], "99.9997,1.234e-05,nan,\n");
    assert.deepEqual(sheet.data[3].slice(1), [{ value: "nan" }, { value: 0.00001234, format: "0.00" },
                                              { value: 99.9997, format: "0.00" }]);
});

const row = {
    optimal_vaccinations: "148.2536", greedy_vaccinations: "141.0000125", optimal_vials_opened: "19.87",
    greedy_vials_opened: "20", optimal_doses_wasted: "50.4464", greedy_doses_wasted: "58.99",
    optimal_wastage_rate: "0.25387", greedy_wastage_rate: "0.295", optimal_wastage_factor: "1.3403",
    greedy_wastage_factor: "1.4184", optimal_unvaccinated: "1.7464", greedy_unvaccinated: "9",
};
const parameters = [{ label: "Clinic sessions to plan for", text: "20", unit: "sessions" },
                    { label: "Market days", text: "3,1", unit: "shares" }];

test("the summary: each figure in words with its unit, both policies, exact values, percentages as percent", () => {
    const sheet = summarySheet(row, "For 150 patients expected over 20 sessions.", parameters);
    assert.equal(sheet.sheet, "Summary");
    const rows = values(sheet);
    assert.deepEqual(rows[4], ["Figure", "Optimal policy", "Always open"]);
    const byWords = Object.fromEntries(sheet.data.filter((line) => line.length === 3 && line[1] && line[1].format)
        .map((line) => [line[0].value, line.slice(1)]));
    assert.deepEqual(byWords["Expected people vaccinated (people)"],
                     [{ value: 148.2536, format: "0" }, { value: 141.0000125, format: "0" }]);
    assert.deepEqual(byWords["Wastage rate (percent of the doses opened)"],
                     [{ value: 0.25387, format: "0.0%" }, { value: 0.295, format: "0.0%" }]);
    assert.deepEqual(Object.keys(byWords), ["Expected people vaccinated (people)", "Expected vials opened (vials)",
        "Expected doses wasted (doses)", "Wastage rate (percent of the doses opened)",
        "Doses opened for each dose given (wastage factor)", "People expected but not vaccinated (people)"]);
    assert.equal(rows[1][0], "For 150 patients expected over 20 sessions.");
    assert.match(rows[2][0], /Doses wasted and people not vaccinated are 0 where rounding alone would leave them/);
    // the clinic, numbers as numbers, lists as text
    assert.deepEqual(rows.slice(-3), [["Parameter", "Value", "Unit"], ["Clinic sessions to plan for", 20, "sessions"],
                                      ["Market days", "3,1", "shares"]]);
});

test("the summary with a price and the best rule: the costs, and the rule's column and slot", () => {
    const priced = { ...row, optimal_cost_per_vaccination: "0.67", greedy_cost_per_vaccination: "0.71",
                     optimal_cost_of_doses_wasted: "25.2", greedy_cost_of_doses_wasted: "29.5",
                     best_last_slot: "11", best_last_slot_vaccinations: "147.5", best_last_slot_wastage_rate: "0.27" };
    const rows = values(summarySheet(priced, "", []));
    assert.deepEqual(rows[4], ["Figure", "Optimal policy", "Always open",
                               "Open a new vial for a late patient up to slot 11"]);
    const find = (start) => rows.find((line) => typeof line[0] === "string" && line[0].startsWith(start));
    assert.deepEqual(find("Expected people vaccinated"), ["Expected people vaccinated (people)", 148.2536,
                                                          141.0000125, 147.5]);
    assert.deepEqual(find("Cost of the doses opened, per vaccination").slice(1), [0.67, 0.71, null]);
    assert.deepEqual(find("Cost of the doses wasted").slice(1), [25.2, 29.5, null]);
    assert.deepEqual(find("Last slot to open").slice(1), [null, null, 11]);
    assert.equal(values(summarySheet(row, "", [])).some((line) => /^Cost/.test(line[0])), false);
});

test("the workbook: the Summary, then the five files in order, under sheet names a spreadsheet takes", () => {
    const texts = Object.fromEntries(RESULT_TABLES.map((table) => [table.file, "1,2,\n"]));
    const sheets = workbookSheets(texts, row, "", []);
    assert.deepEqual(sheets.map((sheet) => sheet.sheet), ["Summary", "Close threshold", "Vaccinations optimal",
        "Vaccinations always open", "Vials opened optimal", "Vials opened always open"]);
    assert.deepEqual(RESULT_TABLES.map((table) => table.file), ["OptimalClose.CSV", "ExpectedVaccinations.CSV",
        "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"]);
    assert.ok(sheets.every((sheet) => sheet.sheet.length <= 31 && !/[\\/?*[\]:]/.test(sheet.sheet)));
});

test("the tables go into a workbook within a sheet's columns and rows and a million figures each", () => {
    const cases = [[20, 20, true], [1, 16383, true], [1, 16384, false], [1048573, 1, true], [1048574, 1, false],
                   [1024, 1024, true], [1024, 1025, false], [100000, 20, false], [0, 0, true]];
    for (const [sessions, vials, fits] of cases) {
        assert.equal(fitsWorkbook(sessions, vials), fits, `${sessions} sessions, ${vials} vials`);
    }
});

test("download links named in words, then the file", () => {
    assert.equal(downloadName("Results.xlsx", "vialpolicy-20s-150p-20v-10d-16s-2o-Results.xlsx"),
                 "Download the results as a spreadsheet (Results.xlsx)");
    assert.equal(downloadName("OptimalClose.CSV", "vialpolicy-x-OptimalClose.CSV"),
                 "Download the last slot to open a vial, by session and vials in stock (OptimalClose.CSV)");
    assert.equal(downloadName("zip", "vialpolicy-x.zip"),
                 "Download the five files and the report in one zip archive (vialpolicy-x.zip)");
    assert.equal(downloadName("other.csv", "other.csv"), "Download other.csv");
    assert.equal(downloadName("vial-size-grid.csv", "vial-size-grid.csv"),
                 "Download the clinic in each vial size, as a grid (vial-size-grid.csv)");
});
