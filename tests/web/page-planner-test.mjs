// The web page as a planner uses it, on a laptop and on a phone: one tap
// on a button always does what it says, whatever had the focus; every answer
// is brought into view; a link runs what it was written for and refuses what
// it cannot stand for; the workbook keeps what the planner set; the charts
// are drawn whole. Debian's Chromium, headless, driven by playwright-core,
// opens the one-file page from disk.
//
//   node page-planner-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR
//
// PAGE is the built vialpolicy.html, NATIVE_BUILD_DIR holds the native
// vialpolicy, WORK_DIR is scratch space (downloads, native runs and the
// screenshots this test leaves for a person to look at). Prints one line
// per check and ends with "N passed, N failed".
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { chromium } from "playwright-core";

const [pagePath, nativeDir, workDir] = process.argv.slice(2);
if (!workDir) {
    console.error("usage: node page-planner-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR");
    process.exit(2);
}
const pageUrl = "file://" + pagePath;
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const patient = 240000; // a limit for what a loaded machine may take, in ms
const shots = join(workDir, "planner-screenshots");
mkdirSync(shots, { recursive: true });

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

const clinic = (values) => "#" + ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots"]
    .map((name, i) => `${name}=${values[i]}`).join("&");
const example = clinic([20, 150, 20, 10, 16, 2]);
const year = clinic([52, 2000, 150, 20, 96, 10]);
const doneStates = "#results[data-state=done], #results[data-state=refused], #results[data-state=failed]";
const sweepEnd = "#sweep[data-state=done], #sweep[data-state=partial], #sweep[data-state=refused], " +
                 "#sweep[data-state=failed]";

// Where an element is on the screen: [top, bottom], and whether it is whole in view.
const placed = (page, selector) => page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { top: Math.round(box.top), bottom: Math.round(box.bottom),
             inView: box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight };
});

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

// A wait that may end without what it waits for: false then, and the
// check that follows says what is missing.
const settled = (page, selector, timeout = patient) =>
    page.waitForSelector(selector, { timeout }).then(() => true, () => false);

const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic"],
});
const pageErrors = [];
try {
    const laptop = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } });
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
                                             deviceScaleFactor: 2 });
    const open = async (context) => {
        const page = await context.newPage();
        page.on("pageerror", (error) => pageErrors.push(error.message));
        return page;
    };

    // One tap on Run runs, on a phone, while a text field has the focus:
    // the field's hint folds away as it loses the focus, and Run must not
    // move from under the finger between press and release.
    const tapping = await open(phone);
    await tapping.goto(pageUrl);
    await tapping.screenshot({ path: join(shots, "first-screen-390x844.png") });
    await tapping.tap("#demand");
    const before = await placed(tapping, "#run");
    await tapping.tap("#run");
    await tapping.waitForSelector("#results[data-state=running], " + doneStates, { timeout: 5000 }).catch(() => {});
    const tapped = await tapping.getAttribute("#results", "data-state");
    check(`phone: one tap on Run with a field focused runs (${tapped}; Run at ${before.top} px before the tap)`,
          tapped === "running" || tapped === "done", tapped);
    if (tapped === "idle") {
        await tapping.tap("#run"); // the second tap, to go on
    }
    await tapping.waitForSelector(doneStates, { timeout: patient });
    // The same for "Which vial size?" with a price being typed.
    await tapping.tap("#price_per_dose_10");
    await tapping.fill("#price_per_dose_10", "0.5");
    await tapping.fill("#price_per_dose_20", "0.45");
    await tapping.tap("#which-size");
    await tapping.waitForSelector("#sweep[data-state=running], " + sweepEnd, { timeout: 5000 }).catch(() => {});
    const sizeTapped = await tapping.getAttribute("#sweep", "data-state");
    check(`phone: one tap on Which vial size? with a price field focused compares (${sizeTapped})`,
          sizeTapped === "running" || sizeTapped === "done", sizeTapped);
    if (sizeTapped === "idle") {
        await tapping.tap("#which-size");
    }
    await tapping.waitForSelector(sweepEnd, { timeout: patient });
    // The answer in view at its end, focused, with nothing marking it out of date.
    const phoneAnswer = await placed(tapping, "#sweep-answer");
    const phoneState = await tapping.evaluate(() => [document.activeElement.id, document.getElementById("sweep").dataset.stale]);
    check(`phone: the vial-size answer in view (${phoneAnswer.top} to ${phoneAnswer.bottom} px of 844), focused, ` +
          "not out of date", phoneAnswer.inView && phoneState[0] === "sweep-answer" && phoneState[1] === undefined,
          JSON.stringify([phoneAnswer, phoneState]));
    await tapping.screenshot({ path: join(shots, "vial-size-answer-390x844.png") });

    // On a laptop: the sizes with their prices beside them, near the button,
    // and the answer in view after it.
    const sizes = await open(laptop);
    await sizes.goto(pageUrl + year);
    await sizes.waitForSelector(doneStates, { timeout: patient });
    const near = await sizes.evaluate(() => {
        const top = (id) => document.getElementById(id).getBoundingClientRect().top;
        const row = document.getElementById("price_per_dose_10").closest("fieldset");
        return { together: row.contains(document.getElementById("compare_size_10")) &&
                           !row.contains(document.getElementById("compare_size_20")),
                 distance: Math.round(top("which-size") - top("price_per_dose_10")),
                 tenVials: document.getElementById("size-stock-10").textContent };
    });
    check(`laptop: each size's prices beside its box, ${near.distance} px above the button (at most 500)`,
          near.together && near.distance > 0 && near.distance <= 500 && /^300 vials/.test(near.tenVials),
          JSON.stringify(near));
    // Beside Run, a button leads to the sizes.
    await sizes.evaluate(() => window.scrollTo(0, 0));
    await sizes.click("#to-sizes");
    const led = await sizes.evaluate(() => [document.activeElement.id,
        Math.round(document.getElementById("sweep-heading").getBoundingClientRect().top)]);
    check(`laptop: "Compare vial sizes…" beside Run leads to the sizes (heading at ${led[1]} px, focus on ${led[0]})`,
          led[0] === "compare_size_1" && led[1] >= 0 && led[1] < 100, JSON.stringify(led));
    await sizes.fill("#price_per_dose_10", "0.5");
    await sizes.fill("#price_per_vial_20", "9");
    await sizes.evaluate(() => document.getElementById("size-choices").scrollIntoView({ block: "start" }));
    await sizes.screenshot({ path: join(shots, "vial-size-form-1280x800.png") });
    await sizes.click("#which-size");
    await sizes.waitForSelector(sweepEnd, { timeout: patient });
    const laptopAnswer = await placed(sizes, "#sweep-answer");
    const answerText = await sizes.textContent("#sweep-answer");
    check(`laptop: the vial-size answer in view after its button (${laptopAnswer.top} to ${laptopAnswer.bottom} px ` +
          `of 800): ${answerText}`, laptopAnswer.inView &&
          /^Lowest cost per vaccinated patient: 20-dose vials \(0\.55 against 0\.56 for 10-dose vials\)/.test(answerText),
          JSON.stringify(laptopAnswer));
    await sizes.screenshot({ path: join(shots, "vial-size-answer-1280x800.png") });
    // The chart at its design size at most, every text within it.
    const chart = await sizes.evaluate(() => {
        const svg = document.querySelector("[data-chart=vial-size]");
        const frame = svg.getBoundingClientRect();
        const outside = [...svg.querySelectorAll("text")].filter((text) => {
            const box = text.getBoundingClientRect();
            return box.top < frame.top - 0.5 || box.bottom > frame.bottom + 0.5 || box.left < frame.left - 0.5 ||
                   box.right > frame.right + 0.5;
        }).map((text) => text.textContent);
        return { width: Math.round(frame.width), design: svg.viewBox.baseVal.width, outside };
    });
    check(`laptop: the vial-size chart at most its design size (${chart.width} px for ${chart.design}), ` +
          "every text of it whole", chart.width <= chart.design && chart.outside.length === 0, JSON.stringify(chart));
    await (await sizes.$("#sweep-chart")).screenshot({ path: join(shots, "vial-size-chart-1280.png") });
    const sizeViolations = await axeViolations(sizes);
    check("laptop: axe-core finds no violation with the sizes' rows and the answer", sizeViolations.length === 0,
          sizeViolations.join("; "));
    // The vials-to-order chart names each of its marks in its legend: the
    // target's line and the ring at the answer.
    const legend = await sizes.evaluate(() => {
        const chart = document.querySelector("[data-chart=vials-to-order]");
        const target = chart.querySelector("[data-legend=target]");
        const ring = chart.querySelector("[data-legend=vials_for_target]");
        return { target: target && target.tagName, dashed: target && target.getAttribute("stroke-dasharray"),
                 ring: ring && ring.tagName, words: [...chart.querySelectorAll("text")].map((t) => t.textContent) };
    });
    check("the vials-to-order chart's legend: the target's dotted line and the ring at the answer, each named",
          legend.target === "line" && legend.dashed === "2 3" && legend.ring === "circle" &&
          legend.words.includes("target") && legend.words.includes("vials needed"), JSON.stringify(legend));
    await (await sizes.$("#order-chart")).screenshot({ path: join(shots, "vials-to-order-chart-1280.png") });

    // A link the page wrote for a comparison runs it (after the clinic), and
    // brings its answer into view.
    const sizeLink = new URL(sizes.url()).hash;
    const linked = await open(laptop);
    await linked.goto(pageUrl + sizeLink);
    await linked.waitForSelector(doneStates, { timeout: patient });
    await settled(linked, sweepEnd, 60000);
    const linkedState = await linked.evaluate(() => [document.getElementById("sweep").dataset.state,
        document.getElementById("sweep-answer").textContent, document.getElementById("results").dataset.files]);
    const linkedAnswer = await placed(linked, "#sweep-answer");
    check(`a comparison's link (${sizeLink}) runs the comparison, its answer in view`,
          /compare_sizes=10,20/.test(sizeLink) && linkedState[0] === "done" && linkedState[1] === answerText &&
          linkedState[2] === "ready" && linkedAnswer.inView, JSON.stringify([linkedState, linkedAnswer]));
    check("a comparison's link: the address still names the comparison", new URL(linked.url()).hash === sizeLink,
          linked.url());
    await linked.close();

    // A size not offered, or none, in the link: refused in the address's
    // words; the defaults are never compared in its place.
    for (const [given, ticked, words] of [["5,3", ["5"], /compares 3-dose vials, which are not among the sizes offered/],
                                          ["", [], /names no vial size to compare/]]) {
        const wrong = await open(laptop);
        await wrong.goto(pageUrl + example + "&compare_sizes=" + given);
        await wrong.waitForSelector(doneStates, { timeout: patient });
        await settled(wrong, sweepEnd, 60000);
        const told = await wrong.evaluate(() => [document.getElementById("sweep").dataset.state,
            document.getElementById("compare_sizes-refusal").textContent,
            [...document.querySelectorAll("input[name=compare_sizes]:checked")].map((box) => box.value),
            document.getElementById("sweep-body").hidden]);
        check(`a link comparing "${given}": refused beside the sizes (${told[1]}), only sizes offered among those ` +
              "named ticked, nothing compared", told[0] === "refused" && words.test(told[1]) &&
              JSON.stringify(told[2]) === JSON.stringify(ticked) && told[3] && !/Tick at least one/.test(told[1]),
              JSON.stringify(told));
        // Ticking a size is the planner's answer: the comparison runs.
        await wrong.check("#compare_size_10");
        await wrong.click("#which-size");
        await wrong.waitForSelector("#sweep[data-state=done]", { timeout: patient });
        check(`a link comparing "${given}": once a size is ticked, Which vial size? compares`, true);
        await wrong.close();
    }

    // A link with an argument left out, or an option given twice, is refused
    // in the page's words; nothing is computed or made up.
    const missing = await open(laptop);
    await missing.goto(pageUrl + "#sessions=52&demand=300&vials=150");
    await missing.waitForSelector(doneStates, { timeout: patient });
    const left = await missing.evaluate(() => ({
        state: document.getElementById("results").dataset.state, message: document.getElementById("form-message").textContent,
        marked: [...document.querySelectorAll("[aria-invalid=true]")].map((input) => [input.id, input.value,
            document.getElementById(input.id + "-refusal").textContent]),
        body: document.getElementById("results-body").hidden, hash: location.hash }));
    check(`a link leaving out arguments: refused, each marked empty beside its field (${left.message})`,
          left.state === "refused" && left.body && left.hash === "#sessions=52&demand=300&vials=150" &&
          /leaves out vial_size \(Doses in one vial\), slots \(.*\) and opening_slots \(.*\); nothing was computed/.test(left.message) &&
          JSON.stringify(left.marked.map(([id, value]) => [id, value])) ===
              JSON.stringify([["vial_size", ""], ["slots", ""], ["opening_slots", ""]]) &&
          left.marked.every(([, , words]) => /^The page's address leaves this out: enter /.test(words)),
          JSON.stringify(left));
    await missing.fill("#vial_size", "10");
    await missing.fill("#slots", "96");
    await missing.fill("#opening_slots", "10");
    await missing.click("#run");
    await missing.waitForSelector(doneStates, { timeout: patient });
    check("a link leaving out arguments: filled in, Run runs", (await missing.getAttribute("#results", "data-state")) === "done");
    await missing.goto("about:blank");
    await missing.goto(pageUrl + clinic([52, 312, 45, 10, 12, 2]) + "&keep_open=3&keep_open=0");
    await missing.waitForSelector(doneStates, { timeout: patient });
    const twice = await missing.evaluate(() => [document.getElementById("results").dataset.state,
        document.getElementById("form-message").textContent, document.getElementById("keep_open").getAttribute("aria-invalid"),
        document.getElementById("keep_open-refusal").textContent, document.getElementById("results-body").hidden]);
    check(`a link giving keep_open twice: refused, neither taken silently (${twice[1]} | ${twice[3]})`,
          twice[0] === "refused" && /gives keep_open 2 times \(3, 0\); nothing was computed/.test(twice[1]) &&
          twice[2] === "true" && /gives this 2 times \(3, 0\)/.test(twice[3]) && twice[4], JSON.stringify(twice));
    // The kept-vial helper with the fields' largest days answers at once.
    await missing.click("#keep-open-helper > summary");
    const started = Date.now();
    await missing.fill("#keep_days_between", "1");
    await missing.fill("#keep_days_kept", "2147483647");
    const helper = await missing.evaluate(() => [document.getElementById("keep-open-advice").textContent,
                                                 document.getElementById("keep-open-use").textContent]);
    const took = Date.now() - started;
    await missing.fill("#keep_days_between", "14");
    await missing.fill("#keep_days_kept", "28");
    const one = await missing.textContent("#keep-open-use");
    check(`the kept-vial helper: 2147483647 days answered in ${took} ms (${helper[1]}); one session in the singular (${one})`,
          took < 2000 && /days 1, 2, … 2147483646 after its own: K = 2147483646\.$/.test(helper[0]) &&
          helper[1] === "Use 2147483646 sessions" && one === "Use 1 session", JSON.stringify(helper));
    await missing.close();

    // The address changed during a run runs the new address: the results
    // shown are always those of the address.
    const moved = await open(laptop);
    await moved.goto(pageUrl + clinic([365, 20000, 3000, 10, 96, 8]));
    await moved.waitForSelector("#results[data-state=running]", { timeout: patient });
    await moved.evaluate((hash) => { location.hash = hash; }, example.slice(1));
    await settled(moved, "#results[data-state=done]");
    const after = await moved.evaluate(() => [document.getElementById("summary-clinic").textContent, location.hash,
        document.getElementById("results").dataset.stale, document.getElementById("sessions").value]);
    check(`an address changed during a run: the new address is run (${after[0].slice(0, 60)}…)`,
          /^For 150 patients expected over 20 sessions of 16 slots, with 20 vials of 10 doses/.test(after[0]) &&
          after[1] === example && after[2] === undefined && after[3] === "20", JSON.stringify(after));
    await moved.close();

    // The workbook keeps what the planner set: the clock times where the
    // page says them, and with kept vials the comparison with them
    // discarded; headings wrap, and every sheet has a print area, the
    // Summary fitted to one page. Read by Debian's openpyxl.
    const keptArgs = [52, 312, 45, 10, 12, 2];
    const booked = await open(laptop);
    await booked.goto(pageUrl + clinic(keptArgs) + "&keep_open=3&session_start=08:00&session_hours=6");
    await booked.waitForSelector("#results[data-state=done]", { timeout: patient });
    await booked.waitForSelector("#results[data-workbook=ready][data-keeping=ready][data-rule=ready]", { timeout: patient });
    // the workbook made with the last answer, the rule and the comparison in it
    await booked.waitForTimeout(300);
    await booked.waitForSelector("#results[data-workbook=ready]", { timeout: patient });
    const card = await booked.evaluate(() => Object.fromEntries([...document.querySelectorAll("#summary [data-field]")]
        .map((element) => [element.dataset.field, element.dataset.value])));
    const [file] = await Promise.all([booked.waitForEvent("download", { timeout: patient }),
                                      booked.click('a[data-download="Results.xlsx"]')]);
    const bookPath = join(workDir, "planner-Results.xlsx");
    await file.saveAs(bookPath);
    const native = join(workDir, "planner-native");
    mkdirSync(native, { recursive: true });
    spawnSync(join(nativeDir, "vialpolicy"), [...keptArgs.map(String), native + "/", "--keep-open", "3"]);
    const read = spawnSync("/usr/bin/python3", ["-c", `
import json, sys, warnings
warnings.simplefilter("ignore")
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {}
for sheet in book.worksheets:
    out[sheet.title] = {
        "rows": [[cell.value for cell in row] for row in sheet.iter_rows()],
        "wrapped": [[bool(cell.alignment.wrap_text) for cell in row] for row in sheet.iter_rows()],
        "area": sheet.print_area, "fit": bool(sheet.sheet_properties.pageSetUpPr and sheet.sheet_properties.pageSetUpPr.fitToPage),
        "across": sheet.page_setup.fitToWidth, "down": sheet.page_setup.fitToHeight,
        "titles": [sheet.print_title_rows, sheet.print_title_cols]}
json.dump(out, sys.stdout, default=str)
`, bookPath]);
    const book = read.status === 0 ? JSON.parse(read.stdout.toString()) : {};
    const summary = book.Summary || { rows: [], wrapped: [] };
    const line = (start) => summary.rows.find((row) => typeof row[0] === "string" && row[0].startsWith(start)) || [];
    const headingIndex = summary.rows.findIndex((row) => row[0] === "Figure");
    const stop = `${String(8 + Math.floor(30 * Number(card.best_last_slot) / 60)).padStart(2, "0")}:` +
                 `${String((30 * Number(card.best_last_slot)) % 60).padStart(2, "0")}`;
    check(`workbook with clock times: the Summary names the session times and the rule's time (${summary.rows[headingIndex]?.[3]})`,
          JSON.stringify(line("Sessions start at").slice(0, 2)) === JSON.stringify(["Sessions start at", "08:00"]) &&
          JSON.stringify(line("A session lasts").slice(0, 2)) === JSON.stringify(["A session lasts", 6]) &&
          summary.rows[headingIndex]?.[3] === `Stop opening new vials after ${stop} (the end of slot ${card.best_last_slot})` &&
          line("Stop opening new vials after")[3] === stop, read.stderr.toString() + JSON.stringify(summary.rows));
    // slot c of 12 in 6 hours from 08:00 ends at 08:00 + 30c minutes
    const threshold = (book["Close threshold"] || { rows: [] }).rows;
    const nativeRows = readFileSync(join(native, "OptimalClose.CSV"), "utf8").trim().split("\n")
        .map((text) => text.split(",").filter((cell) => cell !== "").reverse());
    const clock = (c) => { const m = 480 + 30 * Number(c); return `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`; };
    const untimed = nativeRows.flatMap((cells, s) => cells.map((c, v) => [s, v, threshold[s + 3]?.[v + 1], clock(c)]))
        .filter(([, , shown, time]) => shown !== time);
    check(`workbook with clock times: the close threshold sheet gives the time each slot ends (${threshold[3]?.slice(0, 4).join(" ")})`,
          nativeRows.length === 52 && untimed.length === 0 && /clock time/.test(String(threshold[0]?.[0])),
          JSON.stringify(untimed.slice(0, 3)));
    const kept = summary.rows.findIndex((row) => typeof row[0] === "string" && row[0].startsWith("Opened vials kept for up to 3"));
    const keptLine = (start) => summary.rows.slice(kept).find((row) => typeof row[0] === "string" && row[0].startsWith(start)) || [];
    check("workbook with kept vials: the kept against discarded comparison, the answer's exact figures",
          kept > 0 && keptLine("Expected people vaccinated")[1] === Number(card.kept_optimal_vaccinations) &&
          keptLine("Expected people vaccinated")[2] === Number(card.not_kept_optimal_vaccinations) &&
          keptLine("Expected doses wasted")[1] === Number(card.kept_optimal_doses_wasted) &&
          keptLine("Expected doses wasted")[2] === Number(card.not_kept_optimal_doses_wasted),
          JSON.stringify([summary.rows.slice(kept, kept + 6), card]));
    const headingsWrapped = summary.rows.every((row, i) => row[0] !== "Figure" && row[0] !== "Parameter" ||
                                                          row.every((value, j) => value === null || summary.wrapped[i][j]));
    const areas = Object.entries(book).map(([title, sheet]) => [title, sheet.area, sheet.fit, sheet.across, sheet.down]);
    check(`workbook: headings wrap within their columns; every sheet has a print area, the Summary on one page ` +
          `(${areas.map(([title, area]) => `${title}: ${area}`).join("; ")})`,
          headingsWrapped && areas.length === 6 && areas.every(([, area, fit]) => Array.isArray(area) && area.length === 1 && fit) &&
          JSON.stringify(areas[0].slice(2)) === JSON.stringify([true, 1, 1]) &&
          areas.slice(1).every(([, , , across, down]) => across >= 1 && down === 0) &&
          JSON.stringify(book["Close threshold"].titles) === JSON.stringify(["$3:$3", "$A:$A"]),
          JSON.stringify(areas));
    await booked.close();

    // On a phone while a run goes on: the answer and the vials to order above
    // the status line at the foot of the screen, none of them under it.
    const running = await open(phone);
    await running.goto(pageUrl + clinic([20000, 150, 20, 10, 16, 2]));
    await running.waitForSelector("#results[data-order=ready]", { timeout: patient });
    const underBar = await running.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        return { busy: document.body.dataset.busy, bar: Math.round(box("status").top),
                 order: Math.round(box("order-answer").bottom), summary: Math.round(box("summary").top) };
    });
    await running.screenshot({ path: join(shots, "running-390x844.png") });
    check(`phone during a run: the vials to order end at ${underBar.order} px, above the status line at ${underBar.bar} px`,
          underBar.busy === "run" && underBar.summary >= 0 && underBar.order <= underBar.bar, JSON.stringify(underBar));
    await running.click("#cancel");
    // The share refused: its hint shows beside the refusal, as in the form.
    await running.fill("#target_share", "95%");
    await running.$eval("#target_share", (input) => input.blur());
    const share = await running.evaluate(() => [document.getElementById("target_share-refusal").textContent,
        getComputedStyle(document.getElementById("target_share-hint")).display]);
    check(`phone: the share refused shows its hint too (${share[0]})`, share[0] !== "" && share[1] !== "none",
          JSON.stringify(share));
    // "1,500.5" told as separators between thousands, as "2,000" and "2 000" are.
    await running.fill("#demand", "1,500.5");
    await running.tap("#run");
    if (!await settled(running, "#results[data-state=refused]", 5000)) {
        await running.tap("#run"); // a tap lost (checked above), to go on
        await settled(running, "#results[data-state=refused]");
    }
    const grouped = await running.textContent("#demand-refusal");
    check(`"1,500.5" refused in words that name it (${grouped})`,
          /without separators between thousands, with a point for decimals, for example 1500\.5\./.test(grouped));
    const phoneViolations = await axeViolations(running);
    check("phone: axe-core finds no violation", phoneViolations.length === 0, phoneViolations.join("; "));
    await running.close();

    check("no script error on the page", pageErrors.length === 0, pageErrors.join(" | "));
} finally {
    await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
