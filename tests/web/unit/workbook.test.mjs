// The results' workbook: its sheets' rows, headings and formats.
import { test } from "node:test";
import assert from "node:assert/strict";
import { RESULT_TABLES, columnName, fileRows, fitsWorkbook, summarySheet, tableSheet, workbookSheets }
    from "../../../web/page/workbook.mjs";
import { printNames, withFitToPage, withPrintNames } from "../../../web/page/workbook-print.mjs";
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

// Sessions from 08:00 for 8 hours in 16 slots: slot c ends at 08:00 + 30c minutes.
const clock = { start: 480, hours: { units: 8n, scale: 0 }, slots: 16 };

test("with clock times: the rule and the close threshold say the time its slot ends, as the wall card does", () => {
    const ruled = { ...row, best_last_slot: "11", best_last_slot_vaccinations: "147.5" };
    const rows = values(summarySheet(ruled, "", [], { clock }));
    assert.equal(rows[4][3], "Stop opening new vials after 13:30 (the end of slot 11)");
    assert.deepEqual(rows.find((line) => /^Stop opening new vials after \(clock time/.test(line[0])).slice(1),
                     [null, null, "13:30"]);
    const sheet = tableSheet(RESULT_TABLES[0], "16,15,2,\n0,16,16,\n", clock);
    assert.match(sheet.data[0][0].value, /\(clock time, hh:mm; the slot numbers are in OptimalClose\.CSV\)$/);
    assert.deepEqual(values(sheet).slice(3), [["Session 1", "09:00", "15:30", "16:00"],
                                              ["Session 2", "16:00", "16:00", "08:00"]]);
    // the other tables keep their numbers
    assert.deepEqual(values(tableSheet(RESULT_TABLES[1], "1.5,2,\n", clock))[3], ["Session 1", 2, 1.5]);
    // without clock times, slot numbers as before
    assert.deepEqual(values(tableSheet(RESULT_TABLES[0], "16,15,2,\n"))[3], ["Session 1", 2, 15, 16]);
});

test("with opened vials kept: the optimal policy's figures kept against discarded, the answer's exact values", () => {
    const discarded = { ...row, optimal_vaccinations: "279.1", optimal_doses_wasted: "171.2",
                        optimal_vials_opened: "45", optimal_wastage_rate: "0.38" };
    const rows = values(summarySheet(row, "", [], { keeping: { k: 3, row: discarded } }));
    const start = rows.findIndex((line) => line[0] === "Opened vials kept for up to 3 later sessions, against " +
                                           "discarded at each session's end (optimal policy)");
    assert.ok(start > 0);
    assert.deepEqual(rows.slice(start + 1, start + 6), [
        ["Figure", "Kept for up to 3 later sessions", "Discarded at each session's end"],
        ["Expected people vaccinated (people)", 148.2536, 279.1],
        ["Expected doses wasted (doses)", 50.4464, 171.2],
        ["Expected vials opened (vials)", 19.87, 45],
        ["Wastage rate (percent of the doses opened)", 0.25387, 0.38],
    ]);
    assert.equal(values(summarySheet(row, "", [])).some((line) => /^Opened vials kept/.test(line[0])), false);
});

test("headings wrap in their columns, in rows tall enough; the long lines wrap across the Summary", () => {
    const ruled = { ...row, best_last_slot: "11", best_last_slot_vaccinations: "147.5" };
    const sheet = summarySheet(ruled, "For 150 patients ".repeat(12), parameters);
    const headings = sheet.data[4];
    assert.ok(headings.every((cell) => cell.wrap === true && cell.fontWeight === "bold"));
    // "Open a new vial for a late patient up to slot 11": 48 characters in a column of 18
    assert.equal(headings[0].height, 15 * 3);
    assert.equal(sheet.data[1][0].columnSpan, 4);
    assert.equal(sheet.data[1][0].height, 15 * 3); // 204 characters across 100
});

test("print settings: the Summary on one page, each table fitted across and as long as it takes", () => {
    assert.deepEqual(["A", "Z", "AA", "AZ", "BA", "ZZ", "AAA", "XFD"].map((_, i) =>
        columnName([0, 25, 26, 51, 52, 701, 702, 16383][i])), ["A", "Z", "AA", "AZ", "BA", "ZZ", "AAA", "XFD"]);
    const texts = Object.fromEntries(RESULT_TABLES.map((table) => [table.file, "3,2,1,\n3,2,1,\n"]));
    const sheets = workbookSheets(texts, row, "", parameters);
    assert.deepEqual(sheets[0].print, { area: `A1:D${sheets[0].data.length}`, across: 1, down: 1 });
    assert.deepEqual(sheets[1].print, { area: "A1:D5", titleRows: [3, 3], titleColumns: "A", across: 1, down: 0 });
    assert.equal(sheets[1].orientation, "landscape");
    const wide = tableSheet(RESULT_TABLES[1], Array(150).fill("1").join(",") + ",\n");
    assert.deepEqual([wide.print.area, wide.print.across], ["A1:EU4", 8]);
});

test("print settings written into the workbook's XML: defined names and each sheet's fitting", () => {
    const sheets = [{ sheet: "Summary", print: { area: "A1:D30", across: 1, down: 1 } },
                    { sheet: "Close threshold", print: { area: "A1:U23", titleRows: [3, 3], titleColumns: "A" } },
                    { sheet: "Plain" }];
    const names = '<definedName name="_xlnm.Print_Area" localSheetId="0">\'Summary\'!$A$1:$D$30</definedName>' +
        '<definedName name="_xlnm.Print_Area" localSheetId="1">\'Close threshold\'!$A$1:$U$23</definedName>' +
        '<definedName name="_xlnm.Print_Titles" localSheetId="1">\'Close threshold\'!$A:$A,\'Close threshold\'!$3:$3' +
        "</definedName>";
    assert.equal(printNames(sheets), names);
    assert.equal(withPrintNames("<workbook><sheets/><definedNames/><calcPr/></workbook>", sheets),
                 `<workbook><sheets/><definedNames>${names}</definedNames><calcPr/></workbook>`);
    assert.equal(withPrintNames("<workbook><sheets/><calcPr/></workbook>", sheets),
                 `<workbook><sheets/><definedNames>${names}</definedNames><calcPr/></workbook>`);
    assert.equal(withPrintNames("<workbook/>", [{ sheet: "Plain" }]), "<workbook/>");
    assert.equal(withFitToPage('<?xml version="1.0" ?><worksheet xmlns="x"><sheetViews/></worksheet>', { across: 1 }),
                 '<?xml version="1.0" ?><worksheet xmlns="x"><sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>' +
                 "<sheetViews/></worksheet>");
    assert.equal(withFitToPage('<worksheet><sheetPr/><x/></worksheet>', { across: 1 }),
                 '<worksheet><sheetPr><pageSetUpPr fitToPage="1"/></sheetPr><x/></worksheet>');
    assert.equal(withFitToPage("<worksheet><x/></worksheet>", undefined), "<worksheet><x/></worksheet>");
});
