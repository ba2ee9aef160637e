// The page: the form, the runs in a worker, and what comes back from them.
// Every number shown or offered for download is made by the compiled
// calculator in the worker; the page only checks what is typed, places the
// results on the page and rounds them for reading (the exact values stay in
// data-value attributes).
import { $ } from "./dom.mjs";
import { describeFields, CLOCK_FIELDS } from "./fields.mjs";
import { clockQuery } from "./clock.mjs";
import { readField } from "./numbers.mjs";
import { addressHash } from "./address.mjs";
import { sweepGrid } from "./tables.mjs";
import { progressWords, stepWords, sweepStepWords } from "./progress.mjs";
import { FormView } from "./form-view.mjs";
import { StatusLine } from "./status-view.mjs";
import { ResultsView, fitReport, printReport } from "./results-view.mjs";
import { SweepView } from "./sweep-view.mjs";
import { SizeFormView } from "./size-form-view.mjs";
import { sizeAddressNames } from "./vial-sizes.mjs";
import { MarketDaysView } from "./market-days-view.mjs";
import { VialsView } from "./vials-view.mjs";
import { KeepOpenView } from "./keep-open-view.mjs";
import { DeliveryPatternView } from "./delivery-pattern-view.mjs";

// The parameters as the calculator describes them, put into the page when
// it is built.
const FIELDS = describeFields(JSON.parse($("parameters").textContent));

const form = new FormView(FIELDS, CLOCK_FIELDS, ["target_share", ...sizeAddressNames()]);
const sizeForm = new SizeFormView();
const status = new StatusLine();
// The share of the patients to vaccinate, changed after a run, goes into the
// address at once.
const vials = new VialsView(() => {
    const given = new URLSearchParams(location.hash.replace(/^#/, ""));
    given.delete("target_share");
    const hash = "#" + [given.toString().replace(/%2C/g, ",").replace(/%3A/g, ":"), vials.query()]
        .filter((part) => part !== "").join("&");
    if (location.hash !== hash) {
        history.replaceState(null, "", hash);
    }
});
const results = new ResultsView(FIELDS, form, status, vials);
const sweep = new SweepView(status);
const marketDays = new MarketDaysView(FIELDS);
if (FIELDS.some((field) => field.name === "keep_open")) {
    new KeepOpenView();
}
if (FIELDS.some((field) => field.name === "deliveries")) {
    new DeliveryPatternView();
}

let worker = null;
// A run's files, answer and report are shown in the order they came, each
// once its files can be offered; steps of an earlier run are dropped.
let runNumber = 0;
let shown = Promise.resolve();

function inTurn(step) {
    const number = runNumber;
    shown = shown.then(() => (number === runNumber ? step() : undefined))
        .catch((error) => results.failed("The results could not be shown: " + String(error)));
}

// The files come as Blobs made by the worker; linking or even slicing one
// before its bytes have reached the browser holds the page until they have,
// so the first piece of each is read from a stream first, which waits
// without holding anything.
function whenReadable(parts) {
    return Promise.all(Object.values(parts).filter((part) => part instanceof Blob).map((blob) => {
        const reader = blob.stream().getReader();
        return reader.read().then(() => reader.cancel());
    }));
}

// The worker is made from the source inlined in the page, through a Blob
// URL, which also works when the page is opened from disk.
function startWorker() {
    const source = $("worker-source").textContent;
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    const made = new Worker(url);
    URL.revokeObjectURL(url);
    made.onmessage = (event) => receive(event.data);
    made.onerror = (event) => {
        event.preventDefault();
        const area = status.busy === "sweep" ? sweep : results;
        status.setBusy(null);
        area.failed("The calculator could not be started in this browser: " + event.message);
    };
    return made;
}

// The parameters in the page's address, so that the link reproduces the run
// (and the settings of "Which vial size?", the sizes named always after it).
function writeAddress(read, sizesNamed = false) {
    const extras = [clockQuery(read.clock), sizeForm.query(sizesNamed), vials.query()].filter((query) => query !== "")
        .join("&");
    const hash = addressHash(read.arguments, read.addressOptions, extras);
    if (location.hash !== hash) {
        history.replaceState(null, "", hash);
    }
}

// A link the page wrote for "Which vial size?" (it names compare_sizes)
// runs the comparison once its clinic has run.
let sweepAfterRun = false;

function run() {
    if (status.busy !== null) {
        return;
    }
    const thenSweep = sweepAfterRun;
    sweepAfterRun = false;
    if (form.refuseAddressFaults()) {
        results.area.dataset.state = "refused";
        $("results-body").hidden = true;
        status.set(0, "Nothing was computed.");
        return;
    }
    const read = form.checked();
    if (read === null) {
        results.area.dataset.state = "refused";
        status.set(0, "Nothing was computed: correct the marked fields.");
        return;
    }
    writeAddress(read, thenSweep);
    sweepAfterRun = thenSweep;
    results.start({ arguments: read.arguments, options: read.optionTexts, shownOptions: read.shownOptions,
                    clock: read.clock, started: performance.now(), filesReady: 0 });
    status.set(0, "Starting…", "policies");
    status.setBusy("run");
    worker = worker || startWorker();
    ++runNumber;
    worker.postMessage({ kind: "run", args: read.texts, options: read.options });
}

function runSweep() {
    if (status.busy !== null) {
        return;
    }
    const read = form.checked();
    const sizes = read === null ? null : sizeForm.read(read.values, read.optionTexts.price_per_dose || "");
    if (read === null || sizes.errors) {
        sweep.refused();
        return;
    }
    writeAddress(read, true);
    sweep.start(sizes);
    status.set(...sweepStepWords(0, sizes.sizes, 0, 0, sizes.rules), "sizes");
    status.setBusy("sweep");
    worker = worker || startWorker();
    worker.postMessage({ kind: "sweep", rules: sizes.rules,
                         grid: sweepGrid(sizes.stock, read.arguments, read.optionTexts, sizes.prices) });
}

// The clinic's stock as typed, for the doses in hand of "Which vial size?";
// null while the vials or the doses in one vial cannot be read.
function clinicStock() {
    const [count, size] = ["vials", "vial_size"].map((name) =>
        readField(FIELDS.find((field) => field.name === name), $(name).value));
    return count.error || size.error ? null : { vials: count.value, vial_size: size.value };
}

// The computation under way stopped at once; returns the words its area
// gives for what is kept.
function stopWorker() {
    if (worker !== null) {
        worker.terminate();
        worker = null;
    }
    const area = status.busy === "sweep" ? sweep : results;
    status.setBusy(null);
    sweepAfterRun = false;
    return area.cancelled();
}

function cancel() {
    if (status.busy === null) {
        return;
    }
    status.set(0, stopWorker());
    status.runButton.focus();
}

function receive(message) {
    if (message.kind === "progress") {
        const [percent, words] = progressWords(message.line);
        status.set(percent, words, "policies");
    } else if (message.kind === "files") {
        results.run.filesReady = performance.now();
        // The files, then the answer, each in a task of its own.
        inTurn(() => whenReadable(message.parts).then(() => {
            results.showFiles(message.parts);
            return new Promise((next) => setTimeout(next, 0));
        }).then(() => results.showSummary(message.parts)));
    } else if (message.kind === "keeping") {
        inTurn(() => results.showKeeping(message.parts));
    } else if (message.kind === "summary") {
        inTurn(() => results.showSummary(message.parts));
    } else if (message.kind === "phase") {
        // After the five files, the report's steps, each with its own share.
        status.set(message.percent, stepWords(message.step, message.percent, message.steps), "step " + message.step);
    } else if (message.kind === "sweep-step") {
        status.set(...sweepStepWords(message.done, sweep.sizes.sizes, message.part, message.percent, sweep.sizes.rules),
                   "sizes");
    } else if (message.kind === "done") {
        const kind = status.busy;
        status.setBusy(null);
        if (kind === "sweep") {
            sweep.show(message.status, message.parts);
        } else {
            inTurn(() => whenReadable(message.parts).then(() => results.showRun(message.status, message.parts)));
            if (sweepAfterRun) {
                sweepAfterRun = false;
                if (message.status === 0) {
                    runSweep();
                }
            }
        }
    } else if (message.kind === "error") {
        const area = status.busy === "sweep" ? sweep : results;
        status.setBusy(null);
        area.failed(message.message);
    }
}

$("print-report").addEventListener("click", () => printReport(false));
$("print-card").addEventListener("click", () => printReport(true));
// The report's frame as tall as its content, again when the width changes.
let lastWidth = window.innerWidth;
window.addEventListener("resize", () => {
    if (window.innerWidth !== lastWidth) {
        lastWidth = window.innerWidth;
        fitReport();
    }
});
// A press on Run or "Which vial size?" keeps the focus where it is until the
// click: a text field losing it folds its hint away on a phone, which would
// move the button from under the finger between press and release and lose
// the click. The keyboard reaches both buttons as before.
for (const button of [status.runButton, status.sizeButton]) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
}
// "Compare vial sizes…" beside Run leads to the sizes, their prices and
// their own button.
$("to-sizes").addEventListener("click", () => {
    $("sweep-heading").scrollIntoView({ block: "start" });
    $(`compare_size_${sizeForm.choices[0]}`).focus({ preventScroll: true });
});
$("clinic").addEventListener("submit", (event) => {
    event.preventDefault();
    run();
});
status.cancelButton.addEventListener("click", cancel);
$("size-form").addEventListener("input", () => sweep.markStale());
// A box or a choice ticked: typed text has said so already as it was typed
// (its change comes only when it loses the focus, after a comparison maybe).
$("size-form").addEventListener("change", (event) => {
    if (event.target.type === "checkbox" || event.target.type === "radio") {
        sweep.markStale();
    }
});
status.sizeButton.addEventListener("click", runSweep);
// Results that no longer match the form say so.
$("clinic").addEventListener("input", () => {
    form.forgetAddressFaults();
    sizeForm.setClinic(clinicStock());
    results.markStale();
    sweep.markStale();
});
// The form filled from the page's address; a link that names the
// parameters runs them at once (and a comparison's link the comparison too).
function startFromAddress() {
    const named = form.fillFromAddress(location.hash);
    vials.setFromAddress(form.addressValues.target_share);
    sizeForm.fillFromAddress(form.addressValues);
    sizeForm.setClinic(clinicStock());
    marketDays.update();
    if (named) {
        sweepAfterRun = "compare_sizes" in form.addressValues;
        run();
    }
    return named;
}

// An address changed while the worker computes (a link followed, the address
// edited) is what the planner now asks for: the computation under way stops,
// and the new address runs, so that the results shown are always those of
// the address.
window.addEventListener("hashchange", () => {
    const busy = status.busy !== null;
    if (busy && form.namesClinic(location.hash)) {
        stopWorker();
    }
    if (!startFromAddress()) {
        results.markStale();
        sweep.markStale();
    }
});
startFromAddress();
