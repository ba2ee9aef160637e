// The web page as a real browser runs it: Debian's Chromium, headless,
// driven by playwright-core, opens the one-file page from disk and is held
// to the native programs' bytes and numbers.
//
//   node page-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR
//
// PAGE is the built vialpolicy.html, NATIVE_BUILD_DIR holds the native
// vialpolicy, vialpolicy-report and vialpolicy-sweep, WORK_DIR is scratch
// space (downloads, the native runs, the screenshot). Prints one line per
// check and ends with "N passed, N failed".
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";

const [pagePath, nativeDir, workDir] = process.argv.slice(2);
if (!workDir) {
    console.error("usage: node page-test.mjs PAGE NATIVE_BUILD_DIR WORK_DIR");
    process.exit(2);
}
const pageUrl = "file://" + pagePath;
const resultFiles = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                     "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"];
const fieldNames = ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots"];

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

// The native programs' outputs for one clinic, in a folder of their own.
let runs = 0;
function nativeRun(args) {
    const folder = join(workDir, "native-" + ++runs);
    mkdirSync(folder);
    const calculator = spawnSync(join(nativeDir, "vialpolicy"), [...args, folder + "/"]);
    const files = {};
    if (calculator.status === 0) {
        for (const name of resultFiles) {
            files[name] = readFileSync(join(folder, name));
        }
        execFileSync(join(nativeDir, "vialpolicy-report"), [...args, folder + "/"]);
        files["Report.html"] = readFileSync(join(folder, "Report.html"));
        const grid = join(folder, "grid.csv");
        writeFileSync(grid, fieldNames.join(",") + "\n" + args.join(",") + "\n");
        execFileSync(join(nativeDir, "vialpolicy-sweep"), [grid, join(folder, "table.csv"), "--jobs", "1"],
                     { stdio: ["ignore", "ignore", "ignore"] });
        const [header, row] = readFileSync(join(folder, "table.csv"), "utf8").trim().split("\n").map((l) => l.split(","));
        files.optimalVaccinations = row[header.indexOf("optimal_vaccinations")];
        files.greedyVaccinations = row[header.indexOf("greedy_vaccinations")];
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
    const [file] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
    mkdirSync(folder, { recursive: true });
    const path = join(folder, file.suggestedFilename());
    await file.saveAs(path);
    return { name: file.suggestedFilename(), bytes: readFileSync(path), path };
}

// A finished run against the native one: the headline numbers, every
// download byte for byte, and the report as rendered.
async function checkRun(page, label, args) {
    const native = nativeRun(args);
    const state = await page.getAttribute("#results", "data-state");
    check(`${label}: the run ends done`, state === "done", state);
    check(`${label}: optimal vaccinations with the sweep's digits`,
          (await page.textContent("[data-field=optimal_vaccinations]")) === native.files.optimalVaccinations);
    check(`${label}: greedy vaccinations with the sweep's digits`,
          (await page.textContent("[data-field=greedy_vaccinations]")) === native.files.greedyVaccinations);
    const folder = join(workDir, "downloads-" + label.replace(/\W+/g, "-"));
    for (const name of [...resultFiles, "Report.html"]) {
        const got = await download(page, `a[data-download="${name}"]`, folder);
        check(`${label}: download ${name} is the native file byte for byte`,
              got.name === name && got.bytes.equals(native.files[name]));
    }
    const zip = await download(page, `a[data-download="vialpolicy-results.zip"]`, folder);
    const listed = spawnSync("python3", ["-c", `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    assert info.compress_type == zipfile.ZIP_STORED
    sys.stdout.write(info.filename + " " + z.read(info).hex() + "\\n")
`, zip.path]);
    const inZip = Object.fromEntries(listed.stdout.toString().trim().split("\n").map((line) => line.split(" ")));
    check(`${label}: the zip holds the six files, each the native bytes`,
          listed.status === 0 && Object.keys(inZip).length === 6 &&
          [...resultFiles, "Report.html"].every((name) => inZip[name] === native.files[name].toString("hex")),
          listed.stderr.toString());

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

    // 1. A run from the address: the form is filled and the run starts at once.
    const example = ["20", "150", "20", "10", "16", "2"];
    await page.goto(pageUrl + "#" + fieldNames.map((name, i) => `${name}=${example[i]}`).join("&"));
    await page.waitForSelector(doneStates, { timeout: 120000 });
    const filled = await Promise.all(fieldNames.map((name) => page.inputValue("#" + name)));
    check("address: the form holds the address's parameters", JSON.stringify(filled) === JSON.stringify(example));
    await checkRun(page, "address run", example);
    // The picture for the README: the form, the results and the report's start.
    await page.setViewportSize({ width: 1200, height: 1700 });
    await page.screenshot({ path: join(workDir, "web-page.png"), fullPage: false });
    await page.setViewportSize({ width: 1200, height: 900 });

    // 2. A run from the form, with a demand that is not a whole number; the
    // address then names it.
    const typed = ["10", "97.5", "25", "5", "20", "3"];
    await fillForm(page, typed);
    await page.click("#run");
    await page.waitForSelector("#results[data-state=running]", { timeout: 10000 }).catch(() => {});
    await page.waitForSelector(doneStates, { timeout: 120000 });
    await checkRun(page, "form run", typed);
    check("form run: the address names the run",
          new URL(page.url()).hash === "#" + fieldNames.map((name, i) => `${name}=${typed[i]}`).join("&"));

    // 3. Refused input: the command line's message beside its field, and
    // nothing computed (no progress line ever shown).
    for (const [name, value, args] of [
        ["vial_size", "0", ["20", "150", "20", "0", "16", "2"]],
        ["opening_slots", "17", ["20", "150", "20", "10", "16", "17"]],
        ["demand", "1e9", ["20", "1e9", "20", "10", "16", "2"]],
    ]) {
        await page.goto(pageUrl);
        await page.fill("#" + name, value);
        await watchProgressLines(page);
        await page.click("#run");
        await page.waitForSelector(doneStates, { timeout: 60000 });
        const native = nativeRun(args);
        const message = await page.textContent(`#${name}-refusal`);
        check(`refusal of ${name}=${value}: state refused`, (await page.getAttribute("#results", "data-state")) === "refused");
        check(`refusal of ${name}=${value}: the command line's message beside the field`,
              native.status === 2 && message === native.stderr.trimEnd() && message !== "", `${message} / ${native.stderr}`);
        check(`refusal of ${name}=${value}: the field is marked`,
              (await page.getAttribute("#" + name, "aria-invalid")) === "true");
        const lines = await page.evaluate(() => window.shownLines);
        check(`refusal of ${name}=${value}: nothing computed`,
              !lines.some((line) => line.startsWith("Calculating")) && (await page.isHidden("#results-body")),
              JSON.stringify(lines));
    }

    // 4. Cancel stops a long run: the progress moves while the page answers
    // at once, and after Cancel nothing more arrives; a new run then works.
    await page.goto(pageUrl + "#sessions=365&demand=20000&vials=3000&vial_size=10&slots=96&opening_slots=8");
    await page.waitForFunction(() => document.getElementById("progress").value >= 3, null, { timeout: 120000 });
    const first = await page.evaluate(() => document.getElementById("progress").value);
    const asked = Date.now();
    await page.evaluate(() => 1);
    const answer = Date.now() - asked;
    await page.waitForFunction((v) => document.getElementById("progress").value > v, first, { timeout: 120000 });
    check("long run: the progress bar moves", true);
    check(`long run: the page answers within 0.5 s while it computes (${answer} ms)`, answer < 500);
    await page.click("#cancel");
    const cancelledAt = await page.evaluate(() => [document.getElementById("results").dataset.state,
                                                   document.getElementById("progress-text").textContent]);
    await page.waitForTimeout(3000);
    const after = await page.evaluate(() => [document.getElementById("results").dataset.state,
                                             document.getElementById("progress-text").textContent,
                                             document.getElementById("run").disabled]);
    check("cancel: the state is cancelled", cancelledAt[0] === "cancelled", cancelledAt[0]);
    check("cancel: nothing arrives after it", after[0] === "cancelled" && after[1] === cancelledAt[1] && !after[2],
          JSON.stringify(after));
    await fillForm(page, example);
    await page.click("#run");
    await page.waitForSelector(doneStates, { timeout: 120000 });
    check("cancel: a new run after it ends done", (await page.getAttribute("#results", "data-state")) === "done");

    // 5. Which vial size: the table is vialpolicy-sweep's for the same grid,
    // and the chart's points carry its numbers.
    await page.click("#which-size");
    await page.waitForSelector("#sweep[data-state=done], #sweep[data-state=failed], #sweep[data-state=partial]",
                               { timeout: 120000 });
    const sweepFolder = join(workDir, "sweep");
    const grid = await download(page, 'a[data-download="vial-size-grid.csv"]', sweepFolder);
    const table = await download(page, 'a[data-download="vial-size-results.csv"]', sweepFolder);
    // The page shows the best last opening slot, so its table is the sweep's with --rules.
    execFileSync(join(nativeDir, "vialpolicy-sweep"),
                 [grid.path, join(sweepFolder, "native.csv"), "--jobs", "1", "--rules"],
                 { stdio: ["ignore", "ignore", "ignore"] });
    const nativeTable = readFileSync(join(sweepFolder, "native.csv"));
    check("which vial size: the table is vialpolicy-sweep's byte for byte", table.bytes.equals(nativeTable));
    check("which vial size: the grid keeps the doses in stock, vial sizes 1, 2, 5, 10, 20",
          grid.bytes.toString() === "vial_size,vials,sessions,demand,slots,opening_slots\n1,200,20,150,16,2\n" +
          "2,100,20,150,16,2\n5,40,20,150,16,2\n10,20,20,150,16,2\n20,10,20,150,16,2\n");
    const [header, ...rows] = nativeTable.toString().trim().split("\n").map((line) => line.split(","));
    const expectedPoints = rows.flatMap((row) => ["optimal_vaccinations", "greedy_vaccinations", "optimal_doses_wasted",
                                                  "greedy_doses_wasted"].map((key) => `${key} ${row[header.indexOf("vial_size")]} ${row[header.indexOf(key)]}`));
    const points = await page.$$eval("[data-chart=vial-size] circle",
                                     (marks) => marks.map((m) => `${m.dataset.series} ${m.dataset.vialSize} ${m.dataset.value}`));
    check("which vial size: the chart has a point for every size and series, with the table's values",
          JSON.stringify([...points].sort()) === JSON.stringify([...expectedPoints].sort()), points.join("; "));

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
    for (let k = 0; k < 5; ++k) {
        await page.click("#run");
        await page.waitForSelector("#results[data-state=running]", { timeout: 10000 }).catch(() => {});
        await page.waitForSelector(doneStates, { timeout: 120000 });
        filesTimes.push(Number(await page.getAttribute("#timing", "data-files-ms")));
        reportTimes.push(Number(await page.getAttribute("#timing", "data-report-ms")));
        nativeFiles.push(elapsed("vialpolicy"));
        nativeReport.push(elapsed("vialpolicy-report"));
    }
    const median = (list) => [...list].sort((a, b) => a - b)[2].toFixed(0);
    console.log(`time   52 2000 150 20 96 10, medians of 5 runs taken in turn: the five files in the page ` +
                `${median(filesTimes)} ms, native vialpolicy (whole process) ${median(nativeFiles)} ms; ` +
                `with the report in the page ${median(reportTimes)} ms, native vialpolicy-report ` +
                `${median(nativeReport)} ms`);
    check("year run: done", (await page.getAttribute("#results", "data-state")) === "done");
    const percents = new Set((await page.evaluate(() => window.shownLines))
        .map((line) => /^Calculating\.\.\. (\d+)%$/.exec(line)).filter(Boolean).map((m) => m[1]));
    check(`year run: the progress shows the console's percentages as they come (${percents.size} of them)`,
          percents.size >= 10 && percents.has("0"), [...percents].join(" "));

    check("no request left the machine", outside.length === 0, outside.join(" "));
    check("no script error on the page", pageErrors.length === 0, pageErrors.join(" | "));
} finally {
    await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
