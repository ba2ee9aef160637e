// The web page as a real browser runs it: Debian's Chromium, headless,
// driven by playwright-core, opens the one-file page from disk and is held
// to the native programs' bytes and numbers.
//
//   node page-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR
//
// PAGE is the built vialpolicy.html, NATIVE_BUILD_DIR holds the native
// vialpolicy, vialpolicy-report and vialpolicy-sweep, WORK_DIR is scratch
// space (downloads, the native runs, the screenshots). Prints one line per
// check and ends with "N passed, N failed".
//
// Waits are on the page's own signals (its data-state and data-files
// attributes), with limits long enough for a busy two-core machine; the
// files' bytes are read from their links in the page, and only the names
// are checked through real downloads.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { chromium } from "playwright-core";

const [pagePath, nativeDir, workDir] = process.argv.slice(2);
if (!workDir) {
    console.error("usage: node page-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR");
    process.exit(2);
}
const pageUrl = "file://" + pagePath;
const resultFiles = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                     "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"];
// The parameters as the calculator describes them (parameters.json, beside
// the page it was put into): the six arguments, then the model's options,
// under "More about the clinic"; address and grid names.
const described = JSON.parse(readFileSync(join(dirname(pagePath), "parameters.json"), "utf8"));
const fieldNames = described.filter((entry) => entry.position > 0).map((entry) => entry.name);
const optionNames = described.filter((entry) => entry.position === 0).map((entry) => entry.name);
const allNames = [...fieldNames, ...optionNames];
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const patient = 240000; // a limit for what a loaded machine may take, in ms

let passed = 0;
let failed = 0;
function check(what, ok, detail = "") {
    if (ok) {
        ++passed;
        console.log("ok   " + what);
    } else {
        ++failed;
        console.log("FAIL " + what + (detail ? ": " + detail : ""));
    }
}

// A table's lines and cells, a quoted cell (a list of numbers) holding commas.
function csvRows(text) {
    return text.trim().split("\n").map((line) =>
        [...line.matchAll(/("(?:[^"]|"")*"|[^,]*)(?:,|$)/g)].slice(0, -1)
            .map(([, cell]) => cell.startsWith('"') ? cell.slice(1, -1).replace(/""/g, '"') : cell));
}

// The native programs' outputs for one clinic, in a folder of their own;
// options as {return_probability: "0.4", ...}, given as the command line's
// options and as the sweep grid's columns.
let runs = 0;
function nativeRun(args, options = {}) {
    const folder = join(workDir, "native-" + ++runs);
    mkdirSync(folder);
    const flags = Object.entries(options).flatMap(([name, value]) => ["--" + name.replace(/_/g, "-"), value]);
    const calculator = spawnSync(join(nativeDir, "vialpolicy"), [...args, folder + "/", ...flags]);
    const files = {};
    if (calculator.status === 0) {
        for (const name of resultFiles) {
            files[name] = readFileSync(join(folder, name));
        }
        execFileSync(join(nativeDir, "vialpolicy-report"), [...args, folder + "/", ...flags], { stdio: "ignore" });
        files["Report.html"] = readFileSync(join(folder, "Report.html"));
        const grid = join(folder, "grid.csv");
        writeFileSync(grid, [...fieldNames, ...Object.keys(options)].join(",") + "\n" +
                            [...args, ...Object.values(options).map((value) => `"${value}"`)].join(",") + "\n");
        // With the best last opening slot, which the page's answer names.
        execFileSync(join(nativeDir, "vialpolicy-sweep"), [grid, join(folder, "table.csv"), "--jobs", "1", "--rules"],
                     { stdio: ["ignore", "ignore", "ignore"] });
        const [header, row] = csvRows(readFileSync(join(folder, "table.csv"), "utf8"));
        files.sweepRow = Object.fromEntries(header.map((name, i) => [name, row[i]]));
    }
    return { status: calculator.status, stderr: calculator.stderr.toString(), files, folder };
}

// From now on, every text the progress line shows is kept in window.shownLines.
function watchProgressLines(page) {
    return page.evaluate(() => {
        window.shownLines = [];
        const line = document.getElementById("progress-text");
        new MutationObserver(() => window.shownLines.push(line.textContent))
            .observe(line, { childList: true, characterData: true, subtree: true });
    });
}

async function fillForm(page, values) {
    for (let i = 0; i < fieldNames.length; ++i) {
        await page.fill("#" + fieldNames[i], values[i]);
    }
}

const doneStates = "#results[data-state=done], #results[data-state=refused], #results[data-state=failed]";

async function download(page, selector, folder) {
    await page.waitForSelector(selector, { timeout: patient });
    const [file] = await Promise.all([page.waitForEvent("download", { timeout: patient }), page.click(selector)]);
    mkdirSync(folder, { recursive: true });
    const path = join(folder, file.suggestedFilename());
    await file.saveAs(path);
    return { name: file.suggestedFilename(), bytes: readFileSync(path), path };
}

// The bytes a download link of the page offers, read in the page itself.
async function linkBytes(page, selector) {
    const encoded = await page.$eval(selector, async (link) => {
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let binary = "";
        for (let i = 0; i < bytes.length; i += 8192) {
            binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
        }
        return btoa(binary);
    });
    return Buffer.from(encoded, "base64");
}

// axe-core's violations on the page and in its report frame, as "rule xN".
async function axeViolations(page) {
    await page.addScriptTag({ content: axeSource });
    for (const frame of page.frames()) {
        if (frame !== page.mainFrame()) {
            await frame.addScriptTag({ content: axeSource });
        }
    }
    return page.evaluate(async () => {
        const found = await window.axe.run(document, { iframes: true, resultTypes: ["violations"] });
        return found.violations.map((v) => `${v.id} x${v.nodes.length} (${v.nodes.slice(0, 2).map((n) => n.target.join(" ")).join(", ")})`);
    });
}

// Whether anything of the page, or of its report, is wider than the screen;
// and the smallest text of the report's charts as drawn, in pixels.
async function layoutAt(page, width) {
    await page.setViewportSize({ width, height: 844 });
    await page.waitForTimeout(300);
    return page.evaluate(() => {
        const wide = (doc) => doc.documentElement.scrollWidth - doc.documentElement.clientWidth;
        const frame = document.getElementById("report");
        const inner = frame && !frame.hidden && frame.contentDocument;
        let smallest = Infinity;
        if (inner) {
            for (const text of inner.querySelectorAll("svg.chart text")) {
                const svg = text.ownerSVGElement;
                const size = parseFloat(inner.defaultView.getComputedStyle(text).fontSize) * svg.getScreenCTM().a;
                smallest = Math.min(smallest, size);
            }
        }
        return { page: wide(document), report: inner ? wide(inner) : 0, smallestChartText: smallest };
    });
}

// The report's table headings as drawn: every word (a hyphenated word in
// its parts) on one line within its cell, and no style that lets a word
// break inside; returns the words found and those broken.
async function headingWords(page) {
    const frame = page.frames().find((f) => f !== page.mainFrame());
    return frame.evaluate(() => {
        const broken = [];
        let words = 0;
        for (const cell of document.querySelectorAll("th")) {
            const style = getComputedStyle(cell);
            if (["anywhere", "break-word"].includes(style.overflowWrap) ||
                ["break-all", "break-word"].includes(style.wordBreak)) {
                broken.push(`${cell.textContent} (${style.overflowWrap}, ${style.wordBreak})`);
            }
            const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
                if (node.parentElement.closest(".hidden-text")) {
                    continue;
                }
                for (const word of node.textContent.matchAll(/[^\s-]+-?/g)) {
                    const range = document.createRange();
                    range.setStart(node, word.index);
                    range.setEnd(node, word.index + word[0].length);
                    const rects = [...range.getClientRects()].filter((r) => r.width > 0);
                    const box = cell.getBoundingClientRect();
                    ++words;
                    if (rects.length !== 1 || rects[0].width > box.width + 0.5) {
                        broken.push(`${word[0]} in ${cell.textContent}`);
                    }
                }
            }
        }
        return { words, broken };
    });
}

// Pages of a PDF made by Chromium.
function pdfPageCount(pdf) {
    return (pdf.toString("latin1").match(/\/Type\s*\/Page[^s]/g) || []).length;
}

// A finished run against the native one: the headline numbers, every
// download byte for byte, and the report as rendered.
// The answer and the wall card's headline agree with every cell of the
// card, the full one and the one printed: above the headline's stock every
// cell opens for any late patient, a single slot named is every cell's, the
// answer says the headline's words where the best action depends on the
// stock, and no rule gives a stop at the session's end (sessionEnd: its
// clock time in minutes, or null).
async function checkCardAgreement(page, label, slots, sessionEnd) {
    const card = await page.frameLocator("#report").locator("#threshold-card").evaluate((section) => {
        const headline = section.querySelector("[data-field=card_rule]");
        return {
            headline: headline ? headline.textContent : null,
            openAbove: headline ? Number(headline.dataset.openAbove) : null,
            single: headline && headline.dataset.slot !== undefined ? Number(headline.dataset.slot) : null,
            cells: [...section.querySelectorAll("td.card-cell, span.card-cell, td.card-band")].map((cell) => ({
                from: Number(cell.dataset.vialsFrom), to: Number(cell.dataset.vialsTo), slot: Number(cell.dataset.value) })),
        };
    });
    const answer = await page.evaluate(() => ({
        rule: (document.getElementById("summary-rule") || {}).textContent || "",
        card: (document.getElementById("summary-card") || {}).textContent || null }));
    const against = card.cells.filter((cell) => (cell.to > card.openAbove && cell.slot !== slots) ||
                                                (card.single !== null && cell.slot !== card.single));
    const hhmm = (minutes) => `${String(Math.floor(minutes / 60) % 24).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
    const stopAtEnd = sessionEnd !== null &&
        [card.headline, answer.rule, answer.card].some((text) => text !== null && text.includes(`stop opening new vials after ${hhmm(sessionEnd)}`));
    const dependsOnStock = card.single === null && card.openAbove > 0;
    check(`${label}: the card's headline true of its ${card.cells.length} cells, the answer in its words (${answer.card || card.headline})`,
          card.headline !== null && card.cells.length > 0 && against.length === 0 && !stopAtEnd &&
          (dependsOnStock ? answer.card === ` The wall card: ${card.headline}` : answer.card === null),
          JSON.stringify({ against: against.slice(0, 3), answer }));
}

async function checkRun(page, label, args, options = {}) {
    const native = nativeRun(args, options);
    const state = await page.getAttribute("#results", "data-state");
    check(`${label}: the run ends done`, state === "done", state);
    // The answer: every figure rounded on screen, exact in its data-value,
    // with the sweep's digits.
    const shown = await page.$$eval("#summary [data-field][data-value]", (all) =>
        all.map((element) => [element.dataset.field, element.dataset.value, element.textContent]));
    const sweepRow = native.files.sweepRow;
    const named = shown.filter(([name]) => name in sweepRow);
    check(`${label}: the summary's data-values are the sweep's digits (${named.length} figures)`,
          named.length >= 10 && named.every(([name, value]) => value === sweepRow[name]),
          JSON.stringify(named.filter(([name, value]) => value !== sweepRow[name])));
    // The planners' figures, shown on the card, and with a price the costs.
    const planners = ["optimal_wastage_factor", "greedy_wastage_factor", "optimal_unvaccinated", "greedy_unvaccinated",
                      ...("price_per_dose" in options ? ["optimal_cost_per_vaccination", "greedy_cost_per_vaccination"]
                                                      : [])];
    const visible = await page.$$eval("#summary-figures [data-field]", (all) => all.map((e) => e.dataset.field));
    check(`${label}: the card shows the planners' figures (${planners.join(", ")})`,
          planners.every((name) => visible.includes(name) && name in sweepRow) &&
          ("price_per_dose" in options || !visible.some((name) => name.includes("cost"))), visible.join(" "));
    const vaccinations = shown.find(([name]) => name === "optimal_vaccinations");
    check(`${label}: the people vaccinated are shown rounded (${vaccinations && vaccinations[2]})`,
          vaccinations !== undefined && vaccinations[2] === String(Math.round(Number(vaccinations[1]))));
    const prefix = "vialpolicy-" + args.map((value, i) => value + ["s", "p", "v", "d", "s", "o"][i]).join("-");
    const folder = join(workDir, "downloads-" + label.replace(/\W+/g, "-"));
    for (const name of [...resultFiles, "Report.html"]) {
        const bytes = await linkBytes(page, `a[data-download="${name}"]`);
        const offered = await page.getAttribute(`a[data-download="${name}"]`, "download");
        check(`${label}: ${name} is the native file byte for byte, offered as ${offered}`,
              offered === `${prefix}-${name}` && bytes.equals(native.files[name]));
    }
    // The summary table: a row per policy and rule, with the sweep's digits
    // for every figure (the sweep's column is the policy's prefix and the
    // Summary's column), and the clinic with its options on every row.
    const summary = await download(page, 'a[data-download="Summary.csv"]', folder);
    const summaryText = summary.bytes.toString();
    const [summaryHeader, ...summaryRows] = csvRows(summaryText.replace(/\r\n/g, "\n"));
    const cell = (row, name) => row[summaryHeader.indexOf(name)];
    const priced = "price_per_dose" in options;
    const figureNames = ["vaccinations", "vials_opened", "doses_wasted", "wastage_factor", "unvaccinated",
                         ...(priced ? ["cost_per_vaccination", "cost_of_doses_wasted"] : [])];
    const prefixes = ["optimal", "greedy", "best_last_slot"];
    const mismatched = prefixes.flatMap((policy, k) => figureNames
        .map((name) => [policy, name, cell(summaryRows[k] || [], name.startsWith("v") || name === "doses_wasted"
                                                                   ? "expected_" + name : name)])
        .filter(([, name, value]) => value !== sweepRow[`${policy}_${name}`]));
    check(`${label}: ${summary.name}: three rows with the sweep's figures (${figureNames.join(", ")}) and the clinic`,
          summary.name === `${prefix}-Summary.csv` && summaryRows.length === 3 && mismatched.length === 0 &&
          summaryText.endsWith("\r\n") && !summaryText.replace(/\r\n/g, "").includes("\n") &&
          summaryHeader.includes("wastage_factor") && summaryHeader.includes("unvaccinated") &&
          summaryHeader.includes("cost_per_vaccination") === priced &&
          cell(summaryRows[0], "wastage_rate") === sweepRow.optimal_wastage_rate &&
          cell(summaryRows[1], "wastage_rate") === sweepRow.greedy_wastage_rate &&
          cell(summaryRows[2], "last_opening_slot") === sweepRow.best_last_slot &&
          // the rule's rate, which the sweep has no column for: its doses wasted over the doses it opens
          Number(cell(summaryRows[2], "wastage_rate")) === Number(sweepRow.best_last_slot_doses_wasted) /
              (Number(args[3]) * Number(sweepRow.best_last_slot_vials_opened)) &&
          summaryRows.every((row) => row.length === summaryHeader.length &&
                                     fieldNames.every((name, i) => cell(row, name) === args[i]) &&
                                     Object.entries(options).every(([name, value]) => cell(row, name) === value)),
          JSON.stringify(mismatched) + " " + summaryText);
    const zip = await download(page, 'a[data-download="zip"]', folder);
    const listed = spawnSync("python3", ["-c", `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    assert info.compress_type == zipfile.ZIP_STORED
    assert info.date_time[0] >= 2024, info.date_time
    sys.stdout.write(info.filename + " " + z.read(info).hex() + "\\n")
`, zip.path]);
    const inZip = Object.fromEntries(listed.stdout.toString().trim().split("\n").map((line) => line.split(" ")));
    check(`${label}: ${zip.name} holds the six files, each the native bytes, dated now`,
          zip.name === prefix + ".zip" && listed.status === 0 && Object.keys(inZip).length === 6 &&
          [...resultFiles, "Report.html"].every((name) => inZip[name] === native.files[name].toString("hex")),
          listed.stderr.toString());

    // The workbook, read by openpyxl (Debian's), apart from the library that
    // wrote it: the Summary's figures are the sweep's values, the rates with a
    // percent format; each table's cells are the native file's values, the
    // sessions in the file's order, the vials in stock ascending.
    await page.waitForSelector("#results[data-workbook=ready]", { timeout: patient });
    const workbook = await download(page, 'a[data-download="Results.xlsx"]', folder);
    const workbookName = await page.textContent('a[data-download="Results.xlsx"]');
    const read = spawnSync("/usr/bin/python3", ["-c", `
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames, "summary": [], "tables": {}}
for line in book["Summary"].iter_rows():
    out["summary"].append([[cell.value, cell.number_format] for cell in line])
for sheet in book.sheetnames[1:]:
    rows = list(book[sheet].iter_rows(values_only=True))
    out["tables"][sheet] = [rows[0][0], list(rows[2]), [list(row) for row in rows[3:]]]
json.dump(out, sys.stdout)
`, workbook.path]);
    const book = read.status === 0 ? JSON.parse(read.stdout.toString()) : { sheets: [], summary: [], tables: {} };
    const tableSheets = ["Close threshold", "Vaccinations optimal", "Vaccinations always open", "Vials opened optimal",
                         "Vials opened always open"];
    check(`${label}: ${workbook.name} opens as a workbook with the Summary and the five tables, named in words ` +
          `(${workbookName})`, workbook.name === `${prefix}-Results.xlsx` &&
          workbookName === "Download the results as a spreadsheet (Results.xlsx)" &&
          JSON.stringify(book.sheets) === JSON.stringify(["Summary", ...tableSheets]), read.stderr.toString());
    const policyColumn = { optimal: 1, greedy: 2, best_last_slot: 3 };
    const figureLine = (start) => book.summary.find((line) => String(line[0][0]).startsWith(start)) || [];
    const summaryWrong = [];
    const figureWords = { vaccinations: "Expected people vaccinated", vials_opened: "Expected vials opened",
                          doses_wasted: "Expected doses wasted", wastage_rate: "Wastage rate",
                          wastage_factor: "Doses opened for each dose given", unvaccinated: "People expected but not",
                          ...(priced ? { cost_per_vaccination: "Cost of the doses opened",
                                         cost_of_doses_wasted: "Cost of the doses wasted" } : {}) };
    for (const [name, words] of Object.entries(figureWords)) {
        for (const policy of ["optimal", "greedy"]) {
            const [value, format] = figureLine(words)[policyColumn[policy]] || [];
            if (value !== Number(sweepRow[`${policy}_${name}`]) || (name === "wastage_rate") !== /%$/.test(format)) {
                summaryWrong.push([policy, name, value, format]);
            }
        }
    }
    const [ruleSlot] = figureLine("Last slot to open")[3] || [];
    const [ruleVaccinations] = figureLine("Expected people vaccinated")[3] || [];
    check(`${label}: ${workbook.name}: the Summary's figures are the sweep's exact values, in words with units, ` +
          "the rates as percent",
          book.summary.length > 0 && summaryWrong.length === 0 && String(book.summary[4][0][0]) === "Figure" &&
          ruleSlot === Number(sweepRow.best_last_slot) &&
          ruleVaccinations === Number(sweepRow.best_last_slot_vaccinations), JSON.stringify(summaryWrong));
    const tableWrong = [];
    resultFiles.forEach((name, k) => {
        const rows = csvRows(native.files[name].toString()).map((fields) => fields.reverse());
        const [title, heading, cells] = book.tables[tableSheets[k]] || ["", [], []];
        // With deliveries or a fridge's limit the files hold every stock to C.
        const vials = "deliveries" in options || "storage_limit" in options ? (rows[0] || []).length
                                                                           : Number(args[2]);
        const headingRight = heading.length === vials + 1 &&
            heading.slice(1).every((words, i) => words === `${i + 1} vial${i === 0 ? "" : "s"}`);
        const cellsRight = cells.length === rows.length && cells.every((line, i) => line[0] === `Session ${i + 1}` &&
            line.length === rows[i].length + 1 && rows[i].every((text, j) => line[j + 1] === Number(text)));
        if (!headingRight || !cellsRight || !/\((slot number|people|vials)[;)]/.test(title)) {
            tableWrong.push(name);
        }
    });
    check(`${label}: ${workbook.name}: each table's cells are the native file's values, sessions as rows from ` +
          "the first, vials in stock ascending, with titles and labels", tableWrong.length === 0, tableWrong.join(" "));

    // The report as the page shows it: the native page's charts, with every
    // data point the native page holds, each with the native value.
    const nativeValues = [...native.files["Report.html"].toString().matchAll(/data-value="([^"]*)"/g)].map((m) => m[1]);
    const frame = page.frameLocator("#report");
    const shownValues = await frame.locator("[data-value]").evaluateAll((marks) => marks.map((m) => m.getAttribute("data-value")));
    check(`${label}: the report shows every data value of the native page (${nativeValues.length})`,
          nativeValues.length > 0 && JSON.stringify(shownValues) === JSON.stringify(nativeValues));
    const nativeCharts = (native.files["Report.html"].toString().match(/<svg/g) || []).length;
    const charts = await frame.locator("svg").count();
    check(`${label}: the report shows the native page's ${nativeCharts} charts, drawn`, charts === nativeCharts &&
          (await frame.locator("svg").evaluateAll((all) => all.every((s) => s.getBoundingClientRect().width > 100))));
    return native;
}

const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic"],
});
try {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 900 } });
    // Nothing is fetched from anywhere: every request but the page's own
    // file (and the Blob URLs it makes) is refused and counted.
    const outside = [];
    await context.route("**/*", (route) => {
        const url = route.request().url();
        if (url.startsWith("file://") || url.startsWith("blob:") || url.startsWith("data:")) {
            return route.continue();
        }
        outside.push(url);
        return route.abort();
    });
    const page = await context.newPage();
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.message));

    // 0. The first screen says what the page gives, and on a phone Run is in it.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(pageUrl);
    const firstScreen = await page.evaluate(() => {
        const what = document.getElementById("what-it-gives");
        const run = document.getElementById("run").getBoundingClientRect();
        return { what: what.textContent.replace(/\s+/g, " "), whatBottom: what.getBoundingClientRect().bottom,
                 runBottom: run.bottom, runRight: run.right };
    });
    check(`first screen at 390x844: one sentence on what the page gives, and Run in view (its foot at ${firstScreen.runBottom.toFixed(0)} px)`,
          /^For a clinic .*how many patients .*stop opening new vials.*how many vials to order\.$/.test(firstScreen.what) &&
          firstScreen.whatBottom <= 844 && firstScreen.runBottom <= 844 && firstScreen.runRight <= 390,
          JSON.stringify(firstScreen));
    await page.screenshot({ path: join(workDir, "web-page-first-screen-390x844.png") });

    // 1. A run from the address: the form is filled and the run starts at
    // once; the answer comes into the first screen, with the keyboard on it.
    const example = ["20", "150", "20", "10", "16", "2"];
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${example[i]}`).join("&"));
    await page.waitForSelector("#results[data-files=ready]", { timeout: patient });
    const card = await page.evaluate(() => {
        const box = document.getElementById("summary").getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, focused: document.activeElement.id,
                 announced: document.getElementById("announce").textContent };
    });
    check(`address: the summary card is in the first screen at 1280x800 (${card.top.toFixed(0)} to ${card.bottom.toFixed(0)} px), focused and announced`,
          card.top >= 0 && card.bottom <= 800 && card.focused === "summary" && /people vaccinated/.test(card.announced),
          JSON.stringify(card));
    await page.waitForSelector(doneStates, { timeout: patient });
    const formFields = await page.evaluate(() =>
        [...document.querySelectorAll("#fields > .field input, #more-fields > .field input")].map((input) => input.name));
    check("the form has a field for every parameter the calculator describes, in its order",
          JSON.stringify(formFields) === JSON.stringify(allNames) && fieldNames.length === 6,
          JSON.stringify(formFields));
    const filled = await Promise.all(fieldNames.map((name) => page.inputValue("#" + name)));
    check("address: the form holds the address's parameters", JSON.stringify(filled) === JSON.stringify(example));
    const exampleNative = await checkRun(page, "address run", example);
    const sentence = await page.textContent("#summary-text");
    check(`address run: the answer in words (${sentence})`,
          /^\+7 people vaccinated \(148 against 141 with always open\) with the same 20 vials; doses wasted 52 against 59 \(26% against 29%\); rule: open a new vial for a late patient only up to slot 11 of 16/.test(sentence));
    // What the advice comes to if 20% more patients come: the report's own
    // sentence (the native report's, byte for byte above), in the answer.
    const demandLine = await page.textContent("#summary-demand");
    const reported = /<b id="demand-sentence">([^<]*)<\/b>/.exec(exampleNative.files["Report.html"].toString());
    check(`address run: the answer says what the advice gives with 20% more patients (${demandLine})`,
          reported !== null && demandLine === reported[1] && !(await page.isHidden("#summary-demand")) &&
          /^If 20% more patients come than expected, this advice vaccinates [\d,]+\.\d of the [\d,]+\.\d possible\.$/.test(demandLine),
          JSON.stringify([demandLine, reported && reported[1]]));
    // How many vials to order: the smallest stock whose expected vaccinations
    // (the calculator's own first-session row, stock 1 to 20) reach 95% of
    // the 150 patients expected, for both policies.
    await page.waitForSelector("#results[data-order=ready]", { timeout: patient });
    const firstRow = (file) => ["0", ...file.toString().split("\n")[0].split(",").filter((c) => c !== "").reverse()];
    const smallest = (row, goal) => {
        const found = row.findIndex((text) => Number(text) >= goal);
        return found === -1 ? "" : String(found);
    };
    const optimalRow = firstRow(exampleNative.files["ExpectedVaccinations.CSV"]);
    const greedyRow = firstRow(exampleNative.files["GreedyExpectedVaccinations.CSV"]);
    const orderShown = async () => page.evaluate(() => [
        document.querySelector("#order-answer [data-field=vials_for_target]").dataset.value,
        document.querySelector("#order-answer [data-field=greedy_vials_for_target]").dataset.value,
        document.getElementById("order-answer").textContent,
        document.querySelectorAll("#order-chart [data-chart=vials-to-order] polyline").length]);
    const order = await orderShown();
    check(`vials to order: the smallest stock reaching 95% in the calculator's first-session row (${order[2]})`,
          optimalRow.length === 21 && order[0] === smallest(optimalRow, 0.95 * 150) && order[0] !== "" &&
          order[1] === smallest(greedyRow, 0.95 * 150) && order[3] === 2 &&
          new RegExp(`to vaccinate 95% of the expected patients you need ${order[0]} vials \\(always opening: `).test(order[2]),
          JSON.stringify([order, optimalRow, greedyRow]));
    // Another share, typed after the run: answered at once, kept in the address; all of them: not reachable.
    await page.fill("#target_share", "0,8");
    const order80 = await orderShown();
    check(`vials to order: a share typed after the run answers at once (${order80[2]})`,
          order80[0] === smallest(optimalRow, 0.8 * 150) && /target_share=0\.8$/.test(page.url()) &&
          (await page.getAttribute("#results", "data-stale")) === null, JSON.stringify(order80));
    await page.fill("#target_share", "1");
    const order100 = await orderShown();
    check(`vials to order: a share out of reach says so (${order100[2]})`,
          order100[0] === "" && /not reachable with up to 20 vials/.test(order100[2]), JSON.stringify(order100));
    await page.fill("#target_share", "0.95");

    // Pictures of the page for docs/, at a laptop's and a phone's size.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(workDir, "web-page-1280x800.png") });

    // The page and its report on small screens: nothing wider than the
    // screen, the charts' text readable, and axe-core finds nothing.
    for (const width of [1280, 390, 320]) {
        const layout = await layoutAt(page, width);
        check(`at ${width} px: nothing wider than the screen, in the page (${layout.page}) or the report (${layout.report})`,
              layout.page <= 0 && layout.report <= 0);
        check(`at ${width} px: the report's chart text is at least 11 px (${layout.smallestChartText.toFixed(1)})`,
              layout.smallestChartText >= 11);
        if (width !== 1280) {
            const headings = await headingWords(page);
            check(`at ${width} px: no word of the report's table headings is broken (${headings.words} words)`,
                  headings.words > 50 && headings.broken.length === 0, headings.broken.join("; "));
        }
        if (width !== 320) {
            const violations = await axeViolations(page);
            check(`at ${width} px: axe-core finds no violation on the page and its report`, violations.length === 0,
                  violations.join("; "));
        }
        if (width === 390) {
            await page.setViewportSize({ width: 390, height: 844 });
            await page.evaluate(() => document.getElementById("summary").scrollIntoView({ block: "start" }));
            await page.screenshot({ path: join(workDir, "web-page-390x844.png") });
        }
    }
    await page.setViewportSize({ width: 1200, height: 900 });

    // Printed, the page is one A4 page: the clinic and the answer.
    const pdf = await page.pdf({ format: "A4" });
    const printed = pdfPageCount(pdf);
    check(`printed: the page with its answer on one A4 page (${printed})`, printed === 1);
    // The report printed on A4: the clinic, the answer and the rules on one
    // page, the wall card on the next; the card alone (the body's class
    // print-card, as the page's button sets it) on one page.
    const reportPrint = await context.newPage();
    const reportPages = async (setup) => {
        await reportPrint.setContent(exampleNative.files["Report.html"].toString(), { waitUntil: "load" });
        await reportPrint.evaluate(setup);
        return pdfPageCount(await reportPrint.pdf({ format: "A4", preferCSSPageSize: true }));
    };
    const wholeReport = await reportPages(() => {});
    const withoutCard = await reportPages(() => document.getElementById("threshold-card").remove());
    const cardAlone = await reportPages(() => document.body.classList.add("print-card"));
    check(`printed: Report.html on A4 is the answer and rules on one page, then the wall card (${wholeReport} ` +
          `pages, ${withoutCard} without the card)`, wholeReport === 2 && withoutCard === 1);
    check(`printed: the wall card alone on one A4 page (${cardAlone})`, cardAlone === 1);
    await reportPrint.close();
    // The page's buttons print the report's frame, whole or the card alone.
    const reportFrame = page.frames().find((f) => f !== page.mainFrame());
    await reportFrame.evaluate(() => {
        window.printedCard = [];
        window.print = () => window.printedCard.push(document.body.classList.contains("print-card"));
    });
    await page.click("#print-card");
    await page.click("#print-report");
    const printedCard = await reportFrame.evaluate(() => window.printedCard);
    check("printed: the page's buttons print the wall card alone, then the whole report",
          JSON.stringify(printedCard) === "[true,false]", JSON.stringify(printedCard));

    // Results out of date once the clinic changes.
    await page.fill("#vials", "21");
    check("an input changed: the results say they are out of date",
          (await page.getAttribute("#results", "data-stale")) === "true" && (await page.isVisible("#stale")));

    // 2. A run from the form, with a demand typed with a decimal comma; the
    // address then names it with a point.
    const typed = ["10", "97,5", "25", "5", "20", "3"];
    const read = ["10", "97.5", "25", "5", "20", "3"];
    await fillForm(page, typed);
    await page.focus("#run");
    await page.keyboard.press("Enter");
    await page.waitForSelector("#results[data-state=running], " + doneStates, { timeout: patient });
    check("form run: the keyboard stays on Run while it runs",
          (await page.evaluate(() => document.activeElement.id)) === "run" ||
          (await page.getAttribute("#results", "data-files")) === "ready");
    await page.waitForSelector(doneStates, { timeout: patient });
    await checkRun(page, "form run", read);
    check("form run: the address names the run",
          new URL(page.url()).hash === "#" + fieldNames.map((name, i) => `${name}=${read[i]}`).join("&"));

    // 2b. The model's options from the address: a third of the patients
    // turned away coming back, a market day every fourth session, and a
    // price per dose. The files and the report are the native programs'
    // with the same options, the card's figures the sweep's with them as
    // grid columns; the vial-size table is priced and says which size costs least.
    const options = { return_probability: "0.4", session_demand: Array(5).fill("3,1,1,1").join(","),
                      price_per_dose: "0.5" };
    const optionsHash = "#" + fieldNames.map((name, i) => `${name}=${example[i]}`).join("&") + "&" +
                        Object.entries(options).map(([name, value]) => `${name}=${value}`).join("&");
    await page.goto("about:blank");
    await page.goto(pageUrl + optionsHash);
    await page.waitForSelector(doneStates, { timeout: patient });
    check("options run: the options fill their fields, shown open",
          (await page.inputValue("#return_probability")) === "0.4" &&
          (await page.inputValue("#session_demand")) === options.session_demand &&
          (await page.getAttribute("#more", "open")) !== null);
    const optionsNative = await checkRun(page, "options run", example, options);
    check("options run: the address keeps the options", decodeURIComponent(new URL(page.url()).hash) === optionsHash);
    // The report's list of the options set, in the page's words: no option names.
    const reportSettings = await page.frameLocator("#report").locator('dd[data-parameter="options"]').textContent();
    check(`options run: the report's settings in the page's words (${reportSettings})`,
          /^Returning caregivers: 40% of those turned away/.test(reportSettings) && /market days: 3,1,1,1/.test(reportSettings) &&
          !/--|_/.test(reportSettings));
    const clinicLine = await page.textContent("#summary-clinic");
    check(`options run: the answer's clinic in the page's words (${clinicLine})`,
          /returning caregivers/.test(clinicLine) && /market days/.test(clinicLine) && !/--|_/.test(clinicLine));
    check("options run: the options change the answer",
          optionsNative.files.sweepRow.optimal_vaccinations !== nativeRun(example).files.sweepRow.optimal_vaccinations);
    // "Which vial size?" with its default sizes, 10 and 20 doses: a price of
    // one vial of 20 (7, so 0.35 a dose); the 10-dose vials take the common price.
    await page.fill("#price_per_vial_20", "7");
    const derived = await page.textContent("#size-price-20");
    await page.click("#which-size");
    await page.waitForSelector("#sweep[data-state=done], #sweep[data-state=failed], #sweep[data-state=partial]",
                               { timeout: patient });
    const pricedFolder = join(workDir, "sweep-priced");
    const pricedGrid = await download(page, 'a[data-download="vial-size-grid.csv"]', pricedFolder);
    const pricedTable = await download(page, 'a[data-download="vial-size-results.csv"]', pricedFolder);
    execFileSync(join(nativeDir, "vialpolicy-sweep"), [pricedGrid.path, join(pricedFolder, "native.csv"), "--jobs", "1"],
                 { stdio: ["ignore", "ignore", "ignore"] });
    const pricedNative = readFileSync(join(pricedFolder, "native.csv"));
    const [pricedHeader, ...pricedRows] = csvRows(pricedNative.toString());
    check(`which vial size with options: the price of one dose worked out from the vial's (${derived})`,
          derived === "0.35 per dose, 7 per vial of 20.");
    check("which vial size with options: the grid has the options as columns, the list quoted",
          pricedGrid.bytes.toString().split("\n")[0].endsWith(",return_probability,session_demand,price_per_dose") &&
          pricedGrid.bytes.toString().includes(`,0.4,"${options.session_demand}",0.5`));
    const gridPrices = csvRows(pricedGrid.bytes.toString()).slice(1).map((row) => `${row[0]}:${row[1]}:${row[row.length - 1]}`);
    check(`which vial size with options: the sizes ticked, the same 200 doses, each size's price (${gridPrices.join(" ")})`,
          gridPrices.join(" ") === "10:20:0.5 20:10:0.35");
    check("which vial size with options: the address keeps the sizes and the price of a vial",
          decodeURIComponent(new URL(page.url()).hash) === optionsHash + "&compare_sizes=10,20&price_per_vial_20=7",
          page.url());
    const shownColumns = await page.$$eval("#sweep-table thead th", (cells) => cells.map((c) => c.textContent));
    check(`which vial size with options: the size, its cost per vaccinated patient, vaccinations and doses wasted first (${shownColumns.slice(0, 4).join(", ")})`,
          shownColumns.slice(0, 4).join("|") ===
          "doses in one vial|cost per vaccinated patient|expected vaccinations|doses wasted");
    check("which vial size with options: the table is vialpolicy-sweep's byte for byte, with the costs",
          pricedTable.bytes.equals(pricedNative) && pricedHeader.includes("optimal_cost_per_vaccination"));
    const costCells = await page.$$eval("#sweep-table td[data-column=optimal_cost_per_vaccination]",
                                        (cells) => cells.map((c) => c.dataset.value));
    const costColumn = pricedHeader.indexOf("optimal_cost_per_vaccination");
    check("which vial size with options: the costs per vaccination in the page's table",
          JSON.stringify(costCells) === JSON.stringify(pricedRows.map((row) => row[costColumn])));
    const recommended = await page.getAttribute("#sweep-answer [data-field=size_recommendation]", "data-value");
    const lowest = Math.min(...pricedRows.map((row) => Number(row[costColumn])));
    const cheapestRow = pricedRows.find((row) => row[pricedHeader.indexOf("vial_size")] === recommended);
    const pricedAnswer = await page.textContent("#sweep-answer");
    check(`which vial size with options: the answer names the lowest cost per vaccinated patient and how many more or fewer it vaccinates (${pricedAnswer})`,
          cheapestRow !== undefined && Number(cheapestRow[costColumn]) === lowest &&
          /^Lowest cost per vaccinated patient: \d+-dose vials \([\d.]+ against [\d.]+ for \d+-dose vials\)\. They vaccinate (\d+ (more|fewer) patients?|as many patients as)/
              .test(pricedAnswer));

    // 2c. Clock times: the sessions start at 08:00 and last 8 hours (16
    // slots of 30 minutes): the rule and the wall card say when to stop
    // opening new vials, slot c ending at 08:00 + 30c minutes.
    const clockHash = "#" + fieldNames.map((name, i) => `${name}=${example[i]}`).join("&") +
                      "&session_start=08:00&session_hours=8";
    await page.goto("about:blank");
    await page.goto(pageUrl + clockHash);
    await page.waitForSelector(doneStates, { timeout: patient });
    const hhmm = (minutes) => `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
    const bestSlot = Number(exampleNative.files.sweepRow.best_last_slot);
    const clockRule = await page.textContent("#summary-rule");
    check(`clock times: the rule says "stop opening new vials after ${hhmm(480 + 30 * bestSlot)}" (${clockRule})`,
          clockRule.startsWith(`rule: stop opening new vials after ${hhmm(480 + 30 * bestSlot)} (the end of slot ${bestSlot} of 16`));
    const clockCard = await page.frameLocator("#report").locator("#threshold-card").evaluate((card) => ({
        cells: [...card.querySelectorAll("td.card-cell")].map((cell) => [cell.dataset.value, cell.textContent]),
        rule: (card.querySelector("[data-field=card_rule]") || {}).textContent }));
    const wrongCells = clockCard.cells.filter(([k, shown]) => shown !== hhmm(480 + 30 * Number(k)));
    check(`clock times: every cell of the wall card the time its slot ends, and the card's headline (${clockCard.rule})`,
          clockCard.cells.length === 20 * 20 && wrongCells.length === 0 && clockCard.rule !== undefined &&
          !clockCard.rule.includes(`after ${hhmm(480 + 30 * 16)}`),
          JSON.stringify(wrongCells.slice(0, 5)));
    await checkCardAgreement(page, "clock times, the README's example", 16, 16 * 30 + 480);
    check("clock times: the address keeps them", decodeURIComponent(new URL(page.url()).hash) === clockHash, page.url());
    // The card with clock times, printed alone, still fits one A4 page.
    const timedHtml = await page.frames().find((f) => f !== page.mainFrame())
        .evaluate(() => "<!DOCTYPE html>" + document.documentElement.outerHTML);
    const timedPrint = await context.newPage();
    await timedPrint.setContent(timedHtml, { waitUntil: "load" });
    await timedPrint.evaluate(() => document.body.classList.add("print-card"));
    const timedPages = pdfPageCount(await timedPrint.pdf({ format: "A4", preferCSSPageSize: true }));
    check(`clock times: the wall card alone on one A4 page (${timedPages})`, timedPages === 1);
    await timedPrint.close();
    // Only one of the two given: refused beside the other.
    await page.goto("about:blank");
    await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${example[i]}`).join("&") + "&session_start=8:00");
    await page.waitForSelector(doneStates, { timeout: patient });
    check("clock times: a start without a length is refused beside the length",
          (await page.getAttribute("#results", "data-state")) === "refused" &&
          (await page.getAttribute("#session_hours", "aria-invalid")) === "true");
    // A stock too large for the card's columns: the card condensed for
    // print, every cell and every slot its words name the time the slot
    // ends (20 slots of 30 minutes from 08:00), one time in each cell.
    const condensedArgs = ["20", "300", "42", "6", "20", "2"];
    await page.goto("about:blank");
    await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${condensedArgs[i]}`).join("&") +
                    "&session_start=08:00&session_hours=10");
    await page.waitForSelector(doneStates, { timeout: patient });
    const condensedCard = await page.frameLocator("#report").locator("#printed-card").evaluate((card) => ({
        cells: [...card.querySelectorAll("td.card-band")].map((cell) => [cell.dataset.value, cell.textContent]),
        slots: [...card.querySelectorAll("span.card-slot")].map((mark) => [mark.dataset.value, mark.textContent]),
        words: [...card.querySelectorAll("ul.card-words li")].map((line) => line.textContent) }));
    const untimed = [...condensedCard.cells, ...condensedCard.slots]
        .filter(([k, shown]) => shown !== hhmm(480 + 30 * Number(k)));
    check(`clock times: the condensed card's cells and words give the times their slots end (${condensedCard.words[0]})`,
          condensedCard.cells.length > 0 && condensedCard.words.length > 0 && untimed.length === 0 &&
          condensedCard.words.every((line) => /^Sessions? [\d–]+: /.test(line) && !/slot \d/.test(line)) &&
          condensedCard.words.some((line) => /or fewer, stop opening after \d\d:\d\d/.test(line)),
          JSON.stringify(untimed.slice(0, 5)));

    // A year of weekly sessions with plenty of stock: always opening is
    // best from the planned start, not with few vials left. The answer says
    // so in the card's words, with and without clock times (08:00 for 6
    // hours: 96 slots of 3 minutes 45, the last ending at 14:00).
    for (const [label, extra, end] of [["a year of weekly sessions", "", null],
                                       ["a year of weekly sessions, clock times", "&session_start=08:00&session_hours=6", 14 * 60]]) {
        await page.goto("about:blank");
        await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${["52", "2000", "150", "20", "96", "10"][i]}`).join("&") + extra);
        await page.waitForSelector(doneStates, { timeout: patient });
        await checkCardAgreement(page, label, 96, end);
    }

    // 2d. Market days as a pattern: "1,1,1,2" over a year of weekly
    // sessions, drawn before the run, gives the same exact figures and
    // files as the 52 shares written out.
    const yearArgs = ["52", "2000", "150", "20", "96", "10"];
    const yearHash = "#" + fieldNames.map((name, i) => `${name}=${yearArgs[i]}`).join("&");
    await page.goto("about:blank");
    await page.goto(pageUrl);
    await fillForm(page, yearArgs);
    await page.click("#more > summary");
    await page.fill("#session_demand", "1,1,1,2");
    const drawn = await page.evaluate(() => {
        const chart = document.getElementById("market-days-chart");
        return { hidden: chart.hidden, caption: chart.querySelector("figcaption").textContent,
                 bars: [...chart.querySelectorAll("rect[data-value]")].map((bar) => Number(bar.dataset.value)) };
    });
    // 2000 patients over 13 × (1 + 1 + 1 + 2) = 65 shares: 2000/65 on three days of four, twice that on the fourth
    const ordinary = 2000 / 65;
    check(`market days: the pattern drawn before the run, a bar a session (${drawn.caption})`,
          !drawn.hidden && drawn.bars.length === 52 &&
          drawn.bars.every((value, i) => Math.abs(value - ordinary * (i % 4 === 3 ? 2 : 1)) < 1e-9) &&
          /from 31 to 62 \(the pattern of 4 sessions repeated 13 times over the 52 sessions\)/.test(drawn.caption),
          JSON.stringify(drawn));
    const figuresOf = async (hash) => {
        await page.goto("about:blank");
        await page.goto(pageUrl + hash);
        await page.waitForSelector(doneStates, { timeout: patient });
        const values = await page.$$eval("#summary [data-field][data-value]", (all) =>
            all.map((e) => `${e.dataset.field}=${e.dataset.value}`));
        const files = [];
        for (const name of resultFiles) {
            files.push((await linkBytes(page, `a[data-download="${name}"]`)).toString("hex"));
        }
        return { state: await page.getAttribute("#results", "data-state"), values, files, url: page.url(),
                 clinic: await page.textContent("#summary-clinic") };
    };
    const patterned = await figuresOf(yearHash + "&session_demand=1,1,1,2");
    const written = await figuresOf(yearHash + "&session_demand=" + Array(13).fill("1,1,1,2").join(","));
    check(`market days: the pattern gives the same exact figures and files as the 52 shares (${patterned.values.length} figures)`,
          patterned.state === "done" && written.state === "done" && patterned.values.length >= 10 &&
          JSON.stringify(patterned.values) === JSON.stringify(written.values) &&
          JSON.stringify(patterned.files) === JSON.stringify(written.files));
    check(`market days: the address keeps the pattern, the answer names it (${patterned.clinic})`,
          decodeURIComponent(new URL(patterned.url).hash) === yearHash + "&session_demand=1,1,1,2" &&
          /market days: 1,1,1,2 repeated over the 52 sessions/.test(patterned.clinic));

    // 2e. Opened vials kept (pentavalent at weekly outreach, the README's
    // example): the helper works out K = 3 from a session every 7 days and
    // 28 days kept, and fills the field; the run's files, report and card
    // are the native programs' with --keep-open 3, the report with its
    // section on kept vials, and one line of the card sets the run against
    // the same clinic with opened vials discarded (the native programs
    // without --keep-open), after six steps in order.
    const keptArgs = ["52", "312", "45", "10", "12", "2"];
    await page.goto("about:blank");
    await page.goto(pageUrl);
    await fillForm(page, keptArgs);
    await page.click("#more > summary");
    await page.click("#keep-open-helper > summary");
    const helperSays = async (between, kept) => {
        await page.fill("#keep_days_between", between);
        await page.fill("#keep_days_kept", kept);
        return page.evaluate(() => [document.getElementById("keep-open-advice").textContent,
                                    document.getElementById("keep-open-use").hidden,
                                    document.getElementById("keep-open-use").dataset.value]);
    };
    // [days between, days kept, K]: K = floor((days kept - 1) / days between)
    const helperCases = [["28", "28", "0"], ["14", "29", "2"], ["9", "28", "3"], ["7", "28", "3"]];
    const helperShown = [];
    for (const [between, kept, k] of helperCases) {
        const [words, hidden, value] = await helperSays(between, kept);
        helperShown.push([between, kept, value, hidden, words]);
    }
    check(`kept vials: the helper works out K from the days (${helperShown.map((c) => c.slice(0, 3).join("/")).join(", ")})`,
          helperShown.every(([, , value, hidden], i) => value === helperCases[i][2] && !hidden) &&
          /used up to day 27 and serves the sessions on days 7, 14 and 21 after its own: K = 3\.$/.test(helperShown[3][4]) &&
          /no later session falls before day 28/.test(helperShown[0][4]) &&
          (await page.getAttribute("#results", "data-stale")) === null, JSON.stringify(helperShown));
    const [badDays] = await helperSays("1.5", "28");
    check(`kept vials: the helper refuses days that are not a whole number (${badDays})`,
          /whole number/.test(badDays) && (await page.isHidden("#keep-open-use")));
    await helperSays("7", "28");
    await page.click("#keep-open-use");
    check("kept vials: the helper's button fills the field with 3",
          (await page.inputValue("#keep_open")) === "3" && (await page.evaluate(() => document.activeElement.id)) === "keep_open");
    const keptViolations = await axeViolations(page);
    check("kept vials: axe-core finds no violation with the field and its helper open", keptViolations.length === 0,
          keptViolations.join("; "));
    await watchProgressLines(page);
    await page.click("#run");
    await page.waitForSelector(doneStates, { timeout: patient });
    check("kept vials: the address names keep_open=3", /&keep_open=3$/.test(new URL(page.url()).hash), page.url());
    const keptNative = await checkRun(page, "kept run", keptArgs, { keep_open: "3" });
    const discardedRun = nativeRun(keptArgs);
    const discarded = discardedRun.files.sweepRow;
    const keptReport = keptNative.files["Report.html"].toString();
    const reportCell = (metric, column) => (new RegExp(`data-keeping-policy="optimal" data-keeping-metric="${metric}" ` +
                                                       `data-keep-open="${column}" data-value="([^"]*)"`).exec(keptReport) || [])[1];
    const keepingLine = await page.evaluate(() => {
        const line = document.getElementById("summary-keeping");
        return { hidden: line.hidden, text: line.textContent, ready: document.getElementById("results").dataset.keeping,
                 figures: Object.fromEntries([...line.querySelectorAll("[data-field]")]
                     .map((e) => [e.dataset.field, [e.dataset.value, e.textContent]])) };
    });
    const expectedLine = {
        kept_optimal_vaccinations: [keptNative.files.sweepRow.optimal_vaccinations, reportCell("vaccinations", "3")],
        not_kept_optimal_vaccinations: [discarded.optimal_vaccinations, reportCell("vaccinations", "0")],
        kept_optimal_doses_wasted: [keptNative.files.sweepRow.optimal_doses_wasted, reportCell("doses_wasted", "3")],
        not_kept_optimal_doses_wasted: [discarded.optimal_doses_wasted, reportCell("doses_wasted", "0")],
    };
    const wrongLine = Object.entries(expectedLine).filter(([name, [sweep, report]]) =>
        !keepingLine.figures[name] || keepingLine.figures[name][0] !== sweep || sweep !== report ||
        keepingLine.figures[name][1] !== String(Math.round(Number(sweep))));
    check(`kept vials: the card's line, the native figures with K = 3 and K = 0 (${keepingLine.text})`,
          !keepingLine.hidden && keepingLine.ready === "ready" && wrongLine.length === 0 &&
          Object.keys(keepingLine.figures).length === 4 &&
          discarded.optimal_vaccinations !== keptNative.files.sweepRow.optimal_vaccinations &&
          /^Opened vials kept for up to 3 later sessions: 312 people vaccinated against 279 if they were discarded at each session's end; doses wasted 5 against 171\.$/
              .test(keepingLine.text), JSON.stringify([keepingLine, wrongLine]));
    const keptSection = await page.frameLocator("#report").locator("#keeping").count();
    check("kept vials: the page's report has the section on kept vials", keptSection === 1 &&
          keptReport.includes('id="keeping"'));
    const keptSteps = (await page.evaluate(() => window.shownLines))
        .map((line) => /^Step (\d) of (\d), (.*): (\d+)%$/.exec(line)).filter(Boolean);
    const stepOrder = [...new Set(keptSteps.map(([, step, of, words]) => `${step}/${of} ${words}`))];
    check(`kept vials: six steps shown in order (${stepOrder.join("; ")})`,
          keptSteps.every(([, , of]) => of === "6") &&
          JSON.stringify(stepOrder.map((words) => words.slice(0, 3))) ===
              JSON.stringify(["1/6", "2/6", "3/6", "4/6", "5/6", "6/6"]) &&
          /^1\/6 the same clinic with opened vials discarded/.test(stepOrder[0]) &&
          /^3\/6 the best simple rule with opened vials discarded/.test(stepOrder[2]), JSON.stringify(stepOrder));
    const keptClinic = await page.textContent("#summary-clinic");
    check(`kept vials: the answer's clinic says it in the page's words (${keptClinic})`,
          /opened vials kept for up to 3 later sessions/.test(keptClinic) && !/--|_/.test(keptClinic));
    const keptAxe = await axeViolations(page);
    check("kept vials: axe-core finds no violation on the page and its report", keptAxe.length === 0, keptAxe.join("; "));
    // K = 0 given: the run of the clinic as before, no line and four steps.
    await page.goto("about:blank");
    await page.goto(pageUrl);
    await watchProgressLines(page);
    await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${keptArgs[i]}`).join("&") + "&keep_open=0");
    await page.waitForSelector(doneStates, { timeout: patient });
    const zeroFiles = [];
    for (const name of [...resultFiles, "Report.html"]) {
        zeroFiles.push((await linkBytes(page, `a[data-download="${name}"]`)).equals(discardedRun.files[name]));
    }
    const zeroLine = await page.evaluate(() => [document.getElementById("summary-keeping").hidden,
                                                document.getElementById("results").dataset.keeping]);
    const zeroSteps = (await page.evaluate(() => window.shownLines)).filter((line) => /^Step /.test(line));
    check("kept vials: K = 0 gives the native files and report without the option, no line on the card, four steps",
          zeroFiles.every(Boolean) && zeroLine[0] === true && zeroLine[1] === undefined && zeroSteps.length > 0 &&
          zeroSteps.every((line) => /^Step [1-4] of 4, /.test(line)), JSON.stringify([zeroFiles, zeroLine, zeroSteps.slice(0, 5)]));

    // 2f. Deliveries in a planner's words: 4 vials every 4 sessions, the
    // first before session 4, written by the helper as 0,0,0,4; the run's
    // files and its report are the native programs' with --deliveries
    // 0,0,0,4, the report with its section "Deliveries" (the stock at each
    // session's opening and its stock-outs).
    const deliveredArgs = ["12", "60", "2", "5", "10", "2"];
    await page.goto("about:blank");
    await page.goto(pageUrl);
    await fillForm(page, deliveredArgs);
    await page.click("#more > summary");
    await page.click("#delivery-helper > summary");
    const deliverySays = async (vials, every, first) => {
        await page.fill("#delivery_vials", vials);
        await page.fill("#delivery_every", every);
        await page.fill("#delivery_first", first);
        return page.evaluate(() => [document.getElementById("delivery-advice").textContent,
                                    document.getElementById("delivery-use").hidden,
                                    document.getElementById("delivery-use").dataset.value]);
    };
    const [lateWords, lateHidden] = await deliverySays("4", "4", "5");
    check(`deliveries: the helper refuses a first delivery beyond the interval (${lateWords})`,
          /^The first delivery comes before session 4 at the latest/.test(lateWords) && lateHidden);
    const [deliveryWords, deliveryHidden, deliveryValue] = await deliverySays("4", "4", "4");
    check(`deliveries: the helper writes the pattern (${deliveryWords})`,
          deliveryValue === "0,0,0,4" && !deliveryHidden &&
          deliveryWords === "4 vials every 4 sessions, before sessions 4, 8, 12: the deliveries read 0,0,0,4." &&
          (await page.getAttribute("#results", "data-stale")) === null);
    await page.click("#delivery-use");
    check("deliveries: the helper's button fills the field with 0,0,0,4",
          (await page.inputValue("#deliveries")) === "0,0,0,4" &&
          (await page.evaluate(() => document.activeElement.id)) === "deliveries");
    const deliveryViolations = await axeViolations(page);
    check("deliveries: axe-core finds no violation with the field and its helper open", deliveryViolations.length === 0,
          deliveryViolations.join("; "));
    await page.click("#run");
    await page.waitForSelector(doneStates, { timeout: patient });
    const deliveredNative = await checkRun(page, "deliveries run", deliveredArgs, { deliveries: "0,0,0,4" });
    const deliveredReport = deliveredNative.files["Report.html"].toString();
    const stockRows = await page.frameLocator("#report").locator("#opening-stock-table tbody tr").count();
    check(`deliveries: the page's report shows the stock at each of the 12 openings (${stockRows} rows)`,
          stockRows === 12 && deliveredReport.includes('id="opening-stock-table"') &&
          deliveredReport.includes('id="delivery-interval-table"'));
    const deliverySentence = await page.evaluate(() => [document.getElementById("summary-deliveries").hidden,
                                                        document.getElementById("summary-deliveries").textContent]);
    // A size reached, or none up to the search's cap ("more than 120 vials" on the page).
    const reportSize = (/<b id="delivery-size-optimal">optimal policy, ((?:not reached by any size up to )?\d+) vials?<\/b>/
        .exec(deliveredReport) || [])[1];
    const pageSize = (/^For 95\.0% of the expected patients each delivery needs ((?:more than )?\d+) vials? under the optimal policy, /
        .exec(deliverySentence[1]) || [])[1];
    check(`deliveries: the answer says the vials each delivery needs, the report's (${deliverySentence[1]})`,
          !deliverySentence[0] && reportSize !== undefined &&
          pageSize === reportSize.replace("not reached by any size up to ", "more than ") &&
          /; the same vials every 1, 2 or 3 months vaccinate [\d.,]+, [\d.,]+ and [\d.,]+ respectively\.$/
              .test(deliverySentence[1]), JSON.stringify([deliverySentence, reportSize]));

    // 3. Refused input: every wrong field marked at once with its message
    // beside it, the keyboard on the first, and nothing computed (no
    // progress line ever shown).
    for (const wrong of [
        { demand: "", vials: "20 vials" },
        { demand: "1,500", sessions: "2.5", opening_slots: "2%" },
        // a point or a comma before exactly three digits is asked about, in every field
        { demand: "1.500", vials: "2,000", return_probability: "1.000", session_demand: "1.500,1" },
        { demand: "abc", sessions: "1e3" },
        { vial_size: "0" },
        { opening_slots: "17" },
        { demand: "400" },
        { return_probability: "1.5", price_per_dose: "-1" },
        { session_demand: Array(6).fill("3,1,1,1").join(",") },
        { session_demand: "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", opening_weight: "0" },
        { demand_ratio: "1.1", session_demand: "3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1" },
        { keep_open: "-1" },
        { keep_open: "1.5" },
        { keep_open: "x" },
    ]) {
        const label = JSON.stringify(wrong);
        await page.goto(pageUrl);
        if (Object.keys(wrong).some((name) => optionNames.includes(name))) {
            await page.click("#more > summary");
        }
        for (const [name, value] of Object.entries(wrong)) {
            await page.fill("#" + name, value);
        }
        await watchProgressLines(page);
        await page.click("#run");
        await page.waitForSelector(doneStates, { timeout: patient });
        const marks = await page.evaluate((names) => names.map((name) => {
            const input = document.getElementById(name);
            const refusal = document.getElementById(name + "-refusal");
            return [name, input.getAttribute("aria-invalid"), refusal.textContent,
                    input.getAttribute("aria-describedby").split(" ").includes(refusal.id)];
        }), allNames);
        const marked = marks.filter(([, invalid]) => invalid === "true").map(([name]) => name);
        // Both list and ratio given: the ratio is the one refused.
        const expected = allNames.filter((name) => name in wrong && !(name === "session_demand" && "demand_ratio" in wrong));
        check(`refusal of ${label}: state refused`, (await page.getAttribute("#results", "data-state")) === "refused");
        check(`refusal of ${label}: exactly the wrong fields are marked, each with a message beside it`,
              JSON.stringify(marked) === JSON.stringify(expected) &&
              marks.every(([name, , message, described]) => described && expected.includes(name) === (message !== "") &&
                                                        !/vialpolicy|argument/.test(message)),
              JSON.stringify(marks));
        const asked = Object.entries(wrong).filter(([, value]) => /(^|,)[1-9]\d{0,2}[.,]\d{3}(,|$)/.test(value))
            .map(([name]) => name);
        if (asked.length > 0) {
            check(`refusal of ${label}: asked which is meant in ${asked.join(", ")}, never guessed`,
                  asked.every((name) => /could mean \d+ or [\d.]+/.test(marks.find(([field]) => field === name)[2])),
                  JSON.stringify(marks));
        }
        // The kept vials' field in the page's own words.
        const keptMessages = { "-1": /^Opened vials kept for later sessions cannot be negative\.$/,
                               "1.5": /^Opened vials kept for later sessions must be a whole number \(for example 3\)\.$/,
                               "x": /^Enter the number of later sessions an opened vial may still serve as a number in digits \(for example 3\)\.$/ };
        if ("keep_open" in wrong) {
            const message = marks.find(([name]) => name === "keep_open")[2];
            check(`refusal of ${label}: the page's message (${message})`, keptMessages[wrong.keep_open].test(message));
        }
        check(`refusal of ${label}: the keyboard on the first wrong field`,
              (await page.evaluate(() => document.activeElement.id)) === expected[0]);
        const lines = await page.evaluate(() => window.shownLines);
        check(`refusal of ${label}: nothing computed`,
              !lines.some((line) => line.startsWith("Computing")) && (await page.isHidden("#results-body")),
              JSON.stringify(lines));
    }
    // "Which vial size?": each price checked beside its field; with a price
    // for one size ticked, the others need theirs; a dose's and a vial's
    // price that disagree; no size ticked.
    for (const [wrong, marked] of [[{ price_per_dose_10: "abc", price_per_vial_20: "-1" },
                                    ["price_per_dose_10", "price_per_vial_20"]],
                                   [{ price_per_dose_10: "0.2" }, ["price_per_dose_20"]],
                                   [{ price_per_dose_20: "0.35", price_per_vial_20: "7.5" }, ["price_per_vial_20"]],
                                   [{ stock_doses: "1.500" }, ["stock_doses"]],
                                   [{ compare_size_10: false, compare_size_20: false }, ["compare_size_1"]]]) {
        await page.goto(pageUrl);
        for (const [name, value] of Object.entries(wrong)) {
            if (value === false) {
                await page.uncheck("#" + name);
            } else {
                await page.fill("#" + name, value);
            }
        }
        await page.click("#which-size");
        await page.waitForSelector("#sweep[data-state=refused]", { timeout: patient });
        const invalid = await page.$$eval("[aria-invalid=true]", (all) => all.map((e) => e.id));
        const messages = await Promise.all(marked.map((name) =>
            page.textContent(name.startsWith("compare_size") ? "#compare_sizes-refusal" : `#${name}-refusal`)));
        check(`which vial size refuses ${JSON.stringify(wrong)} beside ${marked.join(", ")}, nothing computed (${messages.join(" | ")})`,
              JSON.stringify(invalid) === JSON.stringify(marked.filter((name) => !name.startsWith("compare_size"))) &&
              messages.every((m) => m !== "") &&
              (await page.isHidden("#sweep-body")) && (await page.evaluate(() => document.activeElement.id)) === marked[0],
              JSON.stringify([invalid, messages]));
    }

    // The same from the address.
    await page.goto(pageUrl + "#sessions=20&demand=150&vials=-5&vial_size=10&slots=16&opening_slots=2");
    await page.waitForSelector(doneStates, { timeout: patient });
    check("refusal from the address: vials -5 marked, nothing computed",
          (await page.getAttribute("#vials", "aria-invalid")) === "true" && (await page.isHidden("#results-body")));
    // The same for "Which vial size?": vials -5 computes nothing.
    await page.click("#which-size");
    await page.waitForTimeout(500);
    check("which vial size with vials -5: refused beside the field, nothing computed",
          (await page.getAttribute("#sweep", "data-state")) === "refused" &&
          (await page.getAttribute("#vials", "aria-invalid")) === "true" && (await page.isHidden("#sweep-body")));
    // An option that the calculator refuses for this clinic (demand growing
    // past the slots of the last sessions): told beside the option.
    await page.goto(pageUrl + "#sessions=20&demand=150&vials=20&vial_size=10&slots=16&opening_slots=2&demand_ratio=1.5");
    await page.waitForSelector(doneStates, { timeout: patient });
    const ratioRefusal = await page.textContent("#demand_ratio-refusal");
    check(`an option refused by the calculator: beside its field (${ratioRefusal})`,
          (await page.getAttribute("#results", "data-state")) === "refused" && /session \d+/.test(ratioRefusal) &&
          !/vialpolicy|--/.test(ratioRefusal) && (await page.isHidden("#results-body")));
    // A clinic too large for the browser's memory: told beside its fields.
    await page.goto(pageUrl + "#sessions=2000000&demand=1000&vials=2000000&vial_size=10&slots=96&opening_slots=8");
    await page.waitForSelector(doneStates, { timeout: patient });
    const memory = await page.textContent("#sessions-refusal");
    check(`memory: refused beside the sessions (${memory})`,
          /^Too large for this browser/.test(memory) && (await page.getAttribute("#vials", "aria-invalid")) === "true");

    // A name the page does not know in the address (an option of a later
    // version, a typing error) is refused rather than left out silently.
    await page.goto(pageUrl + "#sessions=20&demand=150&vials=20&vial_size=10&slots=16&opening_slots=2&queue_length=3");
    await page.waitForSelector(doneStates, { timeout: patient });
    check("an unknown name in the address: refused, named, nothing computed",
          (await page.getAttribute("#results", "data-state")) === "refused" &&
          (await page.textContent("#form-message")).includes("queue_length") && (await page.isHidden("#results-body")));

    // 4. Cancel stops a long run: the progress moves while the page answers
    // at once, and after Cancel nothing more arrives; a new run then works.
    await page.goto(pageUrl + "#sessions=365&demand=20000&vials=3000&vial_size=10&slots=96&opening_slots=8");
    await page.waitForFunction(() => document.getElementById("progress").value >= 3, null, { timeout: patient });
    const first = await page.evaluate(() => document.getElementById("progress").value);
    const asked = Date.now();
    await page.evaluate(() => 1);
    const answer = Date.now() - asked;
    await page.waitForFunction((v) => document.getElementById("progress").value > v, first, { timeout: patient });
    check("long run: the progress bar moves", true);
    check(`long run: the page answers within 0.5 s while it computes (${answer} ms)`, answer < 500);
    await page.click("#cancel");
    const cancelledAt = await page.evaluate(() => [document.getElementById("results").dataset.state,
                                                   document.getElementById("progress-text").textContent]);
    await page.waitForTimeout(3000);
    const after = await page.evaluate(() => [document.getElementById("results").dataset.state,
                                             document.getElementById("progress-text").textContent,
                                             document.getElementById("run").getAttribute("aria-disabled") === "true",
                                             document.activeElement.id]);
    check("cancel: the state is cancelled", cancelledAt[0] === "cancelled", cancelledAt[0]);
    check("cancel: nothing arrives after it, the keyboard back on Run",
          after[0] === "cancelled" && after[1] === cancelledAt[1] && !after[2] && after[3] === "run",
          JSON.stringify(after));
    await fillForm(page, example);
    await page.click("#run");
    await page.waitForSelector(doneStates, { timeout: patient });
    check("cancel: a new run after it ends done", (await page.getAttribute("#results", "data-state")) === "done");

    // 5. Which vial size: the table is vialpolicy-sweep's for the same grid,
    // and the chart's points carry its numbers. The sizes 1, 10 and 20
    // ticked, without prices, with each size's best rule asked for.
    await page.check("#compare_size_1");
    await page.check("#size_rules");
    const stockLines = await page.$$eval(".size-stock", (all) => all.filter((p) => !p.closest("[hidden]"))
        .map((p) => `${p.dataset.size}:${p.textContent}`));
    check(`which vial size: each size's vials shown before the run (${stockLines.join("; ")})`,
          stockLines.join("; ") === "1:200 vials (200 doses); 10:20 vials (200 doses); 20:10 vials (200 doses)");
    await page.click("#which-size");
    await page.waitForSelector("#sweep[data-state=done], #sweep[data-state=failed], #sweep[data-state=partial]",
                               { timeout: patient });
    const sweepFolder = join(workDir, "sweep");
    const grid = await download(page, 'a[data-download="vial-size-grid.csv"]', sweepFolder);
    const table = await download(page, 'a[data-download="vial-size-results.csv"]', sweepFolder);
    // With the rules asked for, the table is the sweep's with --rules.
    execFileSync(join(nativeDir, "vialpolicy-sweep"),
                 [grid.path, join(sweepFolder, "native.csv"), "--jobs", "1", "--rules"],
                 { stdio: ["ignore", "ignore", "ignore"] });
    const nativeTable = readFileSync(join(sweepFolder, "native.csv"));
    check("which vial size: the table is vialpolicy-sweep's with --rules byte for byte", table.bytes.equals(nativeTable) &&
          nativeTable.toString().includes("best_last_slot"));
    check("which vial size: the grid keeps the doses in stock, in the sizes ticked 1, 10, 20",
          grid.bytes.toString() === "vial_size,vials,sessions,demand,slots,opening_slots\n1,200,20,150,16,2\n" +
          "10,20,20,150,16,2\n20,10,20,150,16,2\n");
    const [header, ...rows] = nativeTable.toString().trim().split("\n").map((line) => line.split(","));
    const expectedPoints = rows.flatMap((row) => ["optimal_vaccinations", "greedy_vaccinations", "optimal_doses_wasted",
                                                  "greedy_doses_wasted"].map((key) => `${key} ${row[header.indexOf("vial_size")]} ${row[header.indexOf(key)]}`));
    const points = await page.$$eval("[data-chart=vial-size] circle",
                                     (marks) => marks.map((m) => `${m.dataset.series} ${m.dataset.vialSize} ${m.dataset.value}`));
    check("which vial size: the chart has a point for every size and series, with the table's values",
          JSON.stringify([...points].sort()) === JSON.stringify([...expectedPoints].sort()), points.join("; "));

    const axisTexts = await page.$$eval("[data-chart=vial-size] text", (all) => all.map((t) => t.textContent));
    check("which vial size: the chart names its axes with their units",
          axisTexts.includes("Vial size (doses in one vial)") &&
          axisTexts.includes("People or doses, expected over all sessions"));
    // Without prices: the most expected vaccinations, a tie to the fewer doses wasted.
    const at = (row, name) => Number(row[header.indexOf(name)]);
    const mostVaccinated = [...rows].sort((p, q) => (Math.abs(at(q, "optimal_vaccinations") - at(p, "optimal_vaccinations")) >= 1e-6
        ? at(q, "optimal_vaccinations") - at(p, "optimal_vaccinations")
        : at(p, "optimal_doses_wasted") - at(q, "optimal_doses_wasted")))[0][header.indexOf("vial_size")];
    const unpricedAnswer = await page.textContent("#sweep-answer");
    check(`which vial size: without prices, the most vaccinations and says so (${unpricedAnswer})`,
          (await page.getAttribute("#sweep-answer [data-field=size_recommendation]", "data-value")) === mostVaccinated &&
          /^No prices given, so the sizes are compared on expected vaccinations \(a tie goes to the fewer doses wasted\): \d+-dose vials\./
              .test(unpricedAnswer));
    for (const width of [1280, 390, 320]) {
        await page.setViewportSize({ width, height: 844 });
        const sweepLayout = await layoutAt(page, width);
        check(`which vial size at ${width} px: nothing wider than the screen (${sweepLayout.page})`, sweepLayout.page <= 0);
    }
    const sweepViolations = await axeViolations(page);
    check("which vial size at 320 px: axe-core finds no violation", sweepViolations.length === 0,
          sweepViolations.join("; "));
    // Stock as vials of each size: the grid takes them as given.
    await page.uncheck("#compare_size_1");
    await page.uncheck("#size_rules");
    await page.check("#stock_by_vials");
    await page.fill("#stock_vials_10", "25");
    await page.fill("#stock_vials_20", "8");
    const byVialsViolations = await axeViolations(page);
    check("which vial size with vials of each size: axe-core finds no violation", byVialsViolations.length === 0,
          byVialsViolations.join("; "));
    await page.click("#which-size");
    await page.waitForSelector("#sweep[data-state=done]:not([data-stale])", { timeout: patient });
    const vialsGrid = await download(page, 'a[data-download="vial-size-grid.csv"]', join(workDir, "sweep-vials"));
    check("which vial size with vials of each size: the grid has them, the address too",
          vialsGrid.bytes.toString() === "vial_size,vials,sessions,demand,slots,opening_slots\n10,25,20,150,16,2\n" +
          "20,8,20,150,16,2\n" && new URL(page.url()).hash.endsWith("&compare_sizes=10,20&stock_vials_10=25&stock_vials_20=8"),
          page.url());
    await page.setViewportSize({ width: 1200, height: 900 });

    // 6. The year of weekly sessions, timed in the page (from Run to the
    // finished report) beside the native report program.
    const year = ["52", "2000", "150", "20", "96", "10"];
    await page.goto(pageUrl);
    await fillForm(page, year);
    const filesTimes = [];
    const reportTimes = [];
    const nativeFiles = [];
    const nativeReport = [];
    const elapsed = (program) => {
        const started = process.hrtime.bigint();
        execFileSync(join(nativeDir, program), [...year, join(workDir, "year-")], { stdio: "ignore" });
        return Number(process.hrtime.bigint() - started) / 1e6;
    };
    await watchProgressLines(page);
    // The page's long tasks (over 50 ms), kept from now on.
    await page.evaluate(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((task) => task.duration)))
            .observe({ entryTypes: ["longtask"] });
    });
    // "Which vial size?" for its default sizes, 10 and 20 doses, priced: a
    // dose of 10 at 0.5, a vial of 20 at 9; timed after each run.
    await page.fill("#price_per_dose_10", "0.5");
    await page.fill("#price_per_vial_20", "9");
    const sweepTimes = [];
    const ruleTimes = [];
    for (let k = 0; k < 5; ++k) {
        await page.click("#run");
        await page.waitForSelector("#results[data-state=running]", { timeout: 30000 }).catch(() => {});
        await page.waitForSelector(doneStates, { timeout: patient });
        filesTimes.push(Number(await page.getAttribute("#timing", "data-files-ms")));
        ruleTimes.push(Number(await page.getAttribute("#timing", "data-rule-ms")));
        reportTimes.push(Number(await page.getAttribute("#timing", "data-report-ms")));
        await page.click("#which-size");
        await page.waitForSelector("#sweep[data-sweep-ms]", { timeout: patient });
        sweepTimes.push(Number(await page.getAttribute("#sweep", "data-sweep-ms")));
        nativeFiles.push(elapsed("vialpolicy"));
        nativeReport.push(elapsed("vialpolicy-report"));
    }
    const median = (list) => [...list].sort((a, b) => a - b)[2].toFixed(0);
    console.log(`time   52 2000 150 20 96 10, medians of 5 runs taken in turn: the five files in the page ` +
                `${median(filesTimes)} ms, native vialpolicy (whole process) ${median(nativeFiles)} ms; ` +
                `with the report in the page ${median(reportTimes)} ms, native vialpolicy-report ` +
                `${median(nativeReport)} ms; which vial size, 10 and 20 doses, in the page ${median(sweepTimes)} ms`);
    console.log(`time   52 2000 150 20 96 10, medians of 5 runs: the answer ${median(filesTimes)} ms, the best rule ` +
                `${median(ruleTimes)} ms after Run`);
    check(`year run: the best rule shown within 4 times the answer's time (medians ${median(ruleTimes)} against ` +
          `${median(filesTimes)} ms)`, ruleTimes.every((t) => t > 0) &&
          Number(median(ruleTimes)) <= 4 * Number(median(filesTimes)), JSON.stringify([ruleTimes, filesTimes]));
    check(`year run: which vial size for two sizes within 3 times the answer's time (medians ${median(sweepTimes)} ` +
          `against ${median(filesTimes)} ms)`, Number(median(sweepTimes)) <= 3 * Number(median(filesTimes)),
          JSON.stringify([sweepTimes, filesTimes]));
    // Its progress from the start: the first size's policies from 0%, moving within each size.
    const sizeSteps = (await page.evaluate(() => window.shownLines))
        .map((line) => /^Which vial size: (\d+)-dose vials \((\d) of 2\), the policies: (\d+)%$/.exec(line)).filter(Boolean);
    const firstSteps = new Set(sizeSteps.filter((m) => m[1] === "10").map((m) => m[3]));
    check(`year run: which vial size shows its progress from the start, within each size (${firstSteps.size} percents for the first)`,
          firstSteps.has("0") && firstSteps.size >= 10 && sizeSteps.some((m) => m[1] === "20" && m[2] === "2"));
    // The recommendation is the size of the lowest cost per vaccination in
    // the native sweep's table for the same grid: 300 vials of 10, 150 of 20.
    const yearFolder = join(workDir, "sweep-year");
    const yearGrid = await download(page, 'a[data-download="vial-size-grid.csv"]', yearFolder);
    execFileSync(join(nativeDir, "vialpolicy-sweep"), [yearGrid.path, join(yearFolder, "native.csv"), "--jobs", "1"],
                 { stdio: ["ignore", "ignore", "ignore"] });
    const [yearHeader, ...yearRows] = csvRows(readFileSync(join(yearFolder, "native.csv"), "utf8"));
    const yearCost = (row) => Number(row[yearHeader.indexOf("optimal_cost_per_vaccination")]);
    const yearCheapest = yearRows.reduce((best, row) => (yearCost(row) < yearCost(best) ? row : best));
    const yearRecommended = await page.getAttribute("#sweep-answer [data-field=size_recommendation]", "data-value");
    check(`year run: which vial size recommends the lowest cost per vaccination of the native table ` +
          `(${yearRecommended}-dose vials; ${yearRows.map((row) => `${row[1]}: ${yearCost(row)}`).join(", ")})`,
          yearRecommended === yearCheapest[yearHeader.indexOf("vial_size")] &&
          csvRows(yearGrid.bytes.toString()).slice(1).map((row) => `${row[0]}:${row[1]}:${row[row.length - 1]}`).join(" ") ===
          "10:300:0.5 20:150:0.45");
    check("year run: done", (await page.getAttribute("#results", "data-state")) === "done");
    // Rounding noise of values that are exactly 0 shows as 0; no exponent anywhere on the card.
    const yearFigures = await page.$$eval("#summary [data-field][data-value]", (all) =>
        all.filter((e) => e.textContent !== "").map((e) => [e.dataset.field, e.dataset.value, e.textContent]));
    const noisy = yearFigures.filter(([, value, shown]) => /e[-+]?\d/.test(shown) || /^-/.test(shown) ||
                                                          (Math.abs(Number(value)) < 1e-6 && !/^[+]?0(\.0+)?%?$/.test(shown)));
    const cardText = await page.textContent("#summary");
    check(`year run: figures rounded for reading, no rounding noise or exponent on the card (${yearFigures.length} figures)`,
          yearFigures.length >= 8 && noisy.length === 0 && !/\de[-+]?\d/.test(cardText), JSON.stringify(noisy));
    // The files, the zip and the report are shown in pieces: on a quiet
    // machine no task of the page takes much over 100 ms; the bound leaves
    // room for a busy 2-core machine, while drawing the report in one piece
    // takes about 300 ms even on a quiet one.
    await page.waitForTimeout(500);
    const longest = Math.round(Math.max(0, ...await page.evaluate(() => window.longTasks)));
    console.log(`time   52 2000 150 20 96 10, the page's longest task over 5 runs: ${longest} ms`);
    check(`year run: the page never stops answering for long (longest task ${longest} ms, at most 250)`,
          longest <= 250);
    const percents = new Set((await page.evaluate(() => window.shownLines))
        .map((line) => /^Computing the policies: (\d+)%$/.exec(line)).filter(Boolean).map((m) => m[1]));
    check(`year run: the progress shows the console's percentages as they come (${percents.size} of them)`,
          percents.size >= 10 && percents.has("0"), [...percents].join(" "));

    // After the five files, the report's four steps with their own
    // percentages: in order within each run, each from its start.
    const steps = (await page.evaluate(() => window.shownLines))
        .map((line) => /^Step (\d) of 4, .*: (\d+)%$/.exec(line)).filter(Boolean)
        .map(([, step, percent]) => [Number(step), Number(percent)]);
    const backwards = steps.filter(([step, percent], i) => i > 0 && step !== 1 &&
        (step < steps[i - 1][0] || (step === steps[i - 1][0] && percent < steps[i - 1][1])));
    const seen = (k) => new Set(steps.filter(([step]) => step === k).map(([, percent]) => percent));
    check(`year run: the report's steps shown with their own percentages (${[1, 2, 3, 4].map((k) => seen(k).size).join(", ")} ` +
          "of them)", backwards.length === 0 && [1, 2, 3, 4].every((k) => seen(k).has(0)) && seen(2).size >= 10 &&
          seen(3).size >= 10 && seen(4).has(100), JSON.stringify(steps.slice(0, 40)));

    // Cancel while the report is made keeps the answer and the files already shown.
    // A fresh page, so that Run starts a new run and the files are this run's.
    await page.goto(pageUrl);
    await fillForm(page, year);
    await page.click("#run");
    await page.waitForSelector("#results[data-files=ready]", { timeout: patient });
    await page.click("#cancel");
    await page.waitForTimeout(1000);
    // The workbook is written apart from the calculator, and still comes.
    await page.waitForSelector("#results[data-workbook=ready]", { timeout: patient });
    const kept = await page.evaluate(() => [document.getElementById("results").dataset.state,
                                            document.getElementById("results-body").hidden,
                                            document.getElementById("summary-text").textContent,
                                            document.getElementById("report-wait").textContent,
                                            document.getElementById("report").hidden,
                                            [...document.querySelectorAll("#downloads a")].map((a) => a.dataset.download)]);
    check("cancel during the report: the answer and the seven files kept, only the report not made",
          kept[0] === "cancelled" && !kept[1] && !/^Cancelled/.test(kept[2]) && /^Cancelled before the report/.test(kept[3]) &&
          kept[4] && JSON.stringify(kept[5]) === JSON.stringify(["Summary.csv", "Results.xlsx", "OptimalClose.CSV",
              "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"]),
          JSON.stringify(kept));
    const keptFile = await linkBytes(page, 'a[data-download="ExpectedVaccinations.CSV"]');
    check("cancel during the report: a kept file is still the native one byte for byte",
          keptFile.equals(readFileSync(join(workDir, "year-ExpectedVaccinations.CSV"))));

    // A long horizon, 100,000 sessions: the answer and the files are shown
    // while the report is still being made, the rule when it is known, and
    // the page keeps answering throughout; Cancel then keeps them.
    const longPage = await context.newPage();
    longPage.on("pageerror", (error) => pageErrors.push(error.message));
    await longPage.addInitScript(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((task) => task.duration)))
            .observe({ entryTypes: ["longtask"] });
    });
    await longPage.goto(pageUrl + "#sessions=100000&demand=150&vials=20&vial_size=10&slots=16&opening_slots=2");
    await longPage.waitForSelector("#results[data-files=ready]", { timeout: patient });
    const early = await longPage.evaluate(() => [document.getElementById("results").dataset.state,
                                                 document.querySelectorAll("#downloads a").length,
                                                 document.getElementById("summary-text").textContent,
                                                 document.getElementById("workbook-refused")?.textContent]);
    check(`long horizon: the answer and the files shown while the rest is made (${early[2]}); no workbook of ` +
          "two million figures a table, said beside the files",
          early[0] === "running" && early[1] === 6 && /people vaccinated.*rule: being worked out/.test(early[2]) &&
          /^Results\.xlsx is not offered for tables this large/.test(early[3] || ""),
          JSON.stringify(early));
    // The page has brought the answer into view; the status line, with the
    // step, the time it has left and Cancel, stays on the screen.
    await longPage.evaluate(() => {
        window.leftWords = [];
        const left = document.getElementById("progress-left");
        new MutationObserver(() => window.leftWords.push(left.textContent))
            .observe(left, { childList: true, characterData: true, subtree: true });
    });
    await longPage.waitForFunction(() => window.leftWords.some((words) => / left$/.test(words)), null,
                                   { timeout: patient }).catch(() => {});
    const inView = await longPage.evaluate(() => {
        const seen = (id) => {
            const box = document.getElementById(id).getBoundingClientRect();
            return box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0;
        };
        return { summary: seen("summary"), progress: seen("progress"), text: seen("progress-text"), cancel: seen("cancel"),
                 words: document.getElementById("progress-text").textContent, left: window.leftWords.filter((w) => w !== ""),
                 scrolled: window.scrollY };
    });
    check(`long horizon: with the answer in view, the progress, its step, the time left and Cancel stay on the screen ` +
          `(${inView.words}; ${inView.left.slice(-1)[0]})`,
          inView.scrolled > 0 && inView.summary && inView.progress && inView.text && inView.cancel &&
          inView.left.some((words) => /^(about \d+ (s|min)|about \d+ h \d+ min|a few seconds) left$/.test(words)),
          JSON.stringify(inView));
    await longPage.waitForSelector("#results[data-rule=ready]", { timeout: patient });
    const ruled = await longPage.evaluate(() => [document.getElementById("results").dataset.state,
                                                 document.getElementById("announce").textContent]);
    check(`long horizon: the rule added and announced alone while the report is made (${ruled[1]})`,
          ruled[0] === "running" && /^rule: open a new vial/.test(ruled[1]), JSON.stringify(ruled));
    await longPage.click("#cancel");
    const tasks100k = (await longPage.evaluate(() => window.longTasks)).map(Math.round);
    const longest100k = Math.max(0, ...tasks100k);
    const keptLong = await longPage.evaluate(() => [document.getElementById("results").dataset.state,
                                                    [...document.querySelectorAll("#downloads a")].length]);
    check(`long horizon: the page never stops answering for long (longest task ${longest100k} ms, at most 250), ` +
          "and Cancel keeps the answer and the files", longest100k <= 250 && keptLong[0] === "cancelled" &&
          keptLong[1] === 6, JSON.stringify(keptLong) + " long tasks " + tasks100k.join(" ") + " ms");
    await longPage.close();

    check("no request left the machine", outside.length === 0, outside.join(" "));
    check("no script error on the page", pageErrors.length === 0, pageErrors.join(" | "));
} finally {
    await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
