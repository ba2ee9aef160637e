// The page: the form, the runs in a worker, and what comes back from them.
// Every number shown or offered for download is made by the compiled
// calculator in the worker; this script only checks what is typed, places
// the results on the page and rounds them for reading (the exact values stay
// in data-value attributes).
"use strict";
(function () {
    // The parameters as the calculator describes them, put in when the page
    // is put together: which fields there are and in what order, each one's
    // kind and accepted range, and whether it is one of the model's options.
    const DESCRIBED = @PARAMETERS_JSON@;
    // What a planner reads beside each field. A parameter without words here
    // still gets its field, with the calculator's own label, unit and help.
    const WORDS = {
        sessions: { label: "Clinic sessions to plan for", unit: "sessions", example: "20",
                    what: "the number of clinic sessions the stock must last for",
                    help: "sessions, a whole number; 0 or more" },
        demand: { label: "Patients expected over all these sessions", unit: "patients", example: "150",
                  what: "the number of patients expected",
                  help: "patients, may have decimals (an average); at most one a slot" },
        vials: { label: "Vials in stock at the start", unit: "vials", example: "20",
                 what: "the number of vials in stock", help: "vials, a whole number; 0 or more" },
        vial_size: { label: "Doses in one vial", unit: "doses", example: "10",
                     what: "the number of doses in one vial", help: "doses, a whole number; 1 or more" },
        slots: { label: "Appointment slots in each session", unit: "slots", example: "16",
                 what: "the number of appointment slots in a session",
                 help: "slots of at most one patient each; 1 or more" },
        opening_slots: { label: "Slots whose patients wait for the opening", unit: "slots", example: "2",
                         what: "the number of slots served together at the opening",
                         help: "the first slots of a session, served together when it opens; " +
                               "0 up to the slots in a session" },
        // The model's options ("More about the clinic"): left empty, each
        // keeps the calculator's default and is not given to it at all.
        return_probability: { label: "Patients turned away who come back next session", unit: "of them",
                              example: "0.4", what: "the share of patients turned away who come back",
                              help: "a share from 0 to 1 (0.4 is 4 in 10); they come back at the next " +
                                    "session's opening; empty: none come back" },
        demand_ratio: { label: "Patients of a session over the session before", unit: "times", example: "1.05",
                        what: "how demand changes from one session to the next",
                        help: "above 0; 1.05 is 5% more each session; empty: the same every session" },
        opening_weight: { label: "How much busier an opening slot is", unit: "times", example: "2",
                          what: "how many times as likely an opening slot is to hold a patient as a later slot",
                          help: "above 0; 2 is twice as likely as a later slot; empty: as likely" },
        session_demand: { label: "Patients of each session, in proportion", unit: "shares", example: "3,1,1,1",
                          what: "one share of the patients for each session, separated by commas",
                          help: "one number per session, first session first, separated by commas " +
                                "(decimals with a point); at least one above 0; empty: evenly" },
        price_per_dose: { label: "Price of one dose", unit: "per dose", example: "0.5",
                          what: "the price of one dose",
                          help: "0 or more, in any currency; gives the cost per vaccination; empty: no costs" },
    };
    // Whole numbers are held in 32 bits by the calculator.
    const LARGEST_WHOLE = 2147483647;
    const KINDS = { integer: "whole", real: "decimal", list: "list" };
    // The clinic's fields, in the calculator's order of arguments, then its
    // options. name is the sweep grid's column and the address's key; kind
    // "whole", "decimal" or "list"; above: the minimum itself is refused;
    // min and max bound the value alone (bounds between fields are checked
    // after). The form is made from this table.
    const FIELDS = DESCRIBED.map((described) => {
        const kind = KINDS[described.kind];
        const largest = described.maximum === null ? Infinity : described.maximum;
        return {
            name: described.name, option: described.position === 0, kind, min: described.minimum,
            above: described.minimumExcluded, max: kind === "whole" ? Math.min(largest, LARGEST_WHOLE) : largest,
            label: described.label, unit: described.unit, example: described.default,
            what: described.label.toLowerCase(), help: described.help, ...WORDS[described.name],
        };
    });
    const allFields = FIELDS.map((field) => field.name);
    // The calculator's six arguments, in their order.
    const fields = FIELDS.filter((field) => !field.option).map((field) => field.name);
    const optionFields = FIELDS.filter((field) => field.option).map((field) => field.name);
    const resultFiles = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                         "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"];
    const fileLabels = {
        "OptimalClose.CSV": "the last slot to open a vial, by session and vials in stock",
        "ExpectedVaccinations.CSV": "expected vaccinations, optimal policy",
        "GreedyExpectedVaccinations.CSV": "expected vaccinations, always open",
        "ExpectedOpen.CSV": "expected vials opened, optimal policy",
        "GreedyExpectedOpen.CSV": "expected vials opened, always open",
        "Report.html": "the report, to open in a browser or print",
        "Summary.csv": "the answer in one table, for a spreadsheet",
        "zip": "all of these in one file",
    };
    const reportFile = "Report.html";
    const sweepSizes = [1, 2, 5, 10, 20];
    // A price of one dose for each vial size of "Which vial size?", empty
    // for the common price; its name is also the address's key.
    const priceField = FIELDS.find((field) => field.name === "price_per_dose");
    const SIZE_PRICES = sweepSizes.map((size) => ({
        ...priceField, name: `price_per_dose_${size}`, size, label: `Price of one dose in ${size}-dose vials`,
        what: `the price of one dose in ${size}-dose vials`,
        help: "0 or more, in the same currency; empty: the price of one dose above" }));
    const sizePriceNames = SIZE_PRICES.map((field) => field.name);

    // One typed text against its field: {value, text} with the number and the
    // text given to the calculator, or {error} in a planner's words. A comma
    // is read as a decimal point when nothing else is possible; "1,500" could
    // be either, so it is refused, as are separators, units, signs and exponents.
    function readField(field, typed) {
        const text = typed.trim();
        if (text === "" && field.option) {
            return { value: null, text: "" };
        }
        if (field.kind === "list") {
            return readList(field, text);
        }
        if (text === "") {
            return { error: `Enter ${field.what} (for example ${field.example}).` };
        }
        if (/%/.test(text)) {
            return { error: `Enter ${field.what} as a number, not a percentage.` };
        }
        if (/^-/.test(text) && /\d/.test(text)) {
            return { error: `${field.label} cannot be negative.` };
        }
        const separators = `Write the number without separators between thousands, for example ${text.replace(/\D/g, "")}.`;
        if (/^\d{1,3}([ ,.'\u2019\u00a0\u202f]\d{3})+$/.test(text)) {
            // One group after a point is a decimal for a number that may have
            // decimals (the page's decimal point); after a comma it is either.
            if (field.kind === "whole" || !/^\d+[.,]\d{3}$/.test(text)) {
                return { error: separators };
            }
            if (text.includes(",") && !/^0,/.test(text)) {
                const [whole, part] = text.split(",");
                const decimal = `${whole}.${part.replace(/0+$/, "")}`.replace(/\.$/, "");
                return { error: `“${text}” could mean ${whole}${part} or ${decimal}: write ${whole}${part}, ` +
                                `or ${decimal} with a point.` };
            }
        }
        if (!/^\d+([.,]\d+)?$/.test(text)) {
            if (/^\d+([.,]\d+)?\s*[A-Za-z\u00c0-\u024f]+$/.test(text)) {
                return { error: `Enter the number alone, without “${text.replace(/^[\d.,\s]+/, "")}” (for example ${field.example}).` };
            }
            if (/^\d*[.,]?\d+[eE][-+]?\d+$/.test(text)) {
                return { error: `Write the number in plain digits (for example ${field.example}).` };
            }
            return { error: `Enter ${field.what} as a number in digits (for example ${field.example}).` };
        }
        const plain = text.replace(",", ".");
        if (field.kind === "whole" && plain.includes(".")) {
            if (/^\d+\.0+$/.test(plain)) {
                return readField(field, plain.replace(/\.0+$/, ""));
            }
            return { error: `${field.label} must be a whole number (for example ${field.example}).` };
        }
        const value = Number(plain);
        const canonical = field.kind === "whole" ? String(BigInt(plain)) : plain;
        if (value < field.min) {
            return { error: `${field.label}: at least ${field.min}.` };
        }
        if (value > field.max) {
            return { error: `${field.label}: at most ${field.max}.` };
        }
        if (field.above && value <= field.min) {
            return { error: `${field.label}: above ${field.min}.` };
        }
        return { value, text: canonical };
    }

    // A list of numbers separated by commas, each 0 or more with a decimal
    // point, at least one above 0: {value: [numbers], text} or {error}.
    function readList(field, text) {
        const pieces = text.split(",").map((piece) => piece.trim());
        const shares = [];
        for (const piece of pieces) {
            if (!/^\d+(\.\d+)?$/.test(piece)) {
                return { error: piece === "" ? `${field.label}: a number between every two commas (for example ` +
                                               `${field.example}).`
                                             : `${field.label}: “${piece}” is not a number 0 or more in plain ` +
                                               `digits, with a point for decimals (for example ${field.example}).` };
            }
            shares.push(Number(piece));
        }
        if (!shares.some((share) => share > 0)) {
            return { error: `${field.label}: at least one session above 0.` };
        }
        return { value: shares, text: pieces.join(",") };
    }

    // Every field, then the bounds between them. Returns {values, texts} or
    // {errors: {name: message}}; nothing is computed until all are right.
    function readForm(typed) {
        const errors = {};
        const values = {};
        const texts = {};
        FIELDS.forEach((field, i) => {
            const read = readField(field, typed[i]);
            if (read.error) {
                errors[field.name] = read.error;
            } else {
                values[field.name] = read.value;
                texts[field.name] = read.text;
            }
        });
        const has = (name) => name in values;
        if (has("sessions") && has("slots") && values.sessions >= 1 && values.slots === 0) {
            errors.slots = "Each session needs at least 1 appointment slot.";
        }
        if (has("slots") && has("opening_slots") && !errors.slots && values.opening_slots > values.slots) {
            errors.opening_slots = `At most the ${values.slots} slots of a session.`;
        }
        if (has("sessions") && has("slots") && has("demand") && !errors.slots &&
            values.demand > values.sessions * values.slots) {
            errors.demand = `At most ${values.sessions * values.slots} patients: ${values.sessions} sessions of ` +
                            `${values.slots} slots, one patient a slot.`;
        }
        const list = values.session_demand;
        if (list && has("sessions") && list.length !== values.sessions) {
            errors.session_demand = `One number for each of the ${values.sessions} sessions (${list.length} given).`;
        }
        if (list && values.demand_ratio !== null && values.demand_ratio !== undefined && values.demand_ratio !== 1) {
            errors.demand_ratio = "Leave this empty (or 1) when the patients of each session are given below: " +
                                  "both say how the patients are spread over the sessions.";
        }
        if (Object.keys(errors).length > 0) {
            return { errors };
        }
        // The options set, "name=value&...", as the address and the calculator take them.
        const options = optionFields.filter((name) => texts[name] !== "")
            .map((name) => name + "=" + texts[name]).join("&");
        return { values, texts: fields.map((name) => texts[name]), options,
                 optionTexts: Object.fromEntries(optionFields.map((name) => [name, texts[name]])) };
    }

    const $ = (id) => document.getElementById(id);
    const form = $("clinic");
    const runButton = $("run");
    const cancelButton = $("cancel");
    const sizeButton = $("which-size");
    const progressBar = $("progress");
    const progressText = $("progress-text");
    const results = $("results");
    const sweep = $("sweep");
    const decoder = new TextDecoder();

    // The form, made from FIELDS, and the prices by vial size from SIZE_PRICES.
    function makeFields() {
        for (const field of [...FIELDS, ...SIZE_PRICES]) {
            const box = $(field.size ? "size-price-fields" : field.option ? "more-fields" : "fields");
            const wrap = document.createElement("div");
            wrap.className = "field";
            const label = document.createElement("label");
            label.htmlFor = field.name;
            label.textContent = field.label;
            const input = document.createElement("input");
            Object.assign(input, { id: field.name, name: field.name, type: "text",
                                   value: field.option ? "" : field.example, autocomplete: "off" });
            input.inputMode = field.kind === "whole" ? "numeric" : field.kind === "list" ? "text" : "decimal";
            input.setAttribute("aria-describedby", `${field.name}-refusal ${field.name}-hint`);
            const unit = document.createElement("span");
            unit.className = "unit";
            unit.textContent = field.unit;
            unit.setAttribute("aria-hidden", "true");
            const hint = document.createElement("p");
            hint.className = "hint";
            hint.id = field.name + "-hint";
            hint.textContent = field.help;
            const refusal = document.createElement("p");
            refusal.className = "refusal";
            refusal.id = field.name + "-refusal";
            refusal.dataset.refusalFor = field.name;
            const line = document.createElement("div");
            line.className = "input-line";
            line.append(input, unit);
            wrap.append(label, line, refusal, hint);
            box.appendChild(wrap);
        }
    }
    makeFields();

    let worker = null;
    let busy = null; // "run" or "sweep" while the worker computes
    let objectUrls = [];
    let runTexts = null; // the clinic of the run shown, as given to the calculator
    let runOptions = {}; // its options, {name: text}, "" for those not set

    // The worker is made from the source inlined in the page, through a
    // Blob URL, which also works when the page is opened from disk.
    function startWorker() {
        const source = $("worker-source").textContent;
        const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
        const made = new Worker(url);
        URL.revokeObjectURL(url);
        made.onmessage = (event) => receive(event.data);
        made.onerror = (event) => {
            event.preventDefault();
            const area = busy === "sweep" ? sweep : results;
            finish();
            showFailure(area, "The calculator could not be started in this browser: " + event.message);
        };
        return made;
    }

    // The times of the run shown last: from Run to the five files, and to the report.
    let started = 0;
    let filesReady = 0;
    // A run's files, answer and report are shown in the order they came,
    // each once its files can be offered; steps of an earlier run are dropped.
    let runNumber = 0;
    let shown = Promise.resolve();
    function inTurn(step) {
        const number = runNumber;
        shown = shown.then(() => (number === runNumber ? step() : undefined))
            .catch((error) => showFailure(results, "The results could not be shown: " + String(error)));
    }
    // The files come as Blobs made by the worker; linking or even slicing
    // one before its bytes have reached the browser holds the page until
    // they have, so the first piece of each is read from a stream first,
    // which waits without holding anything.
    function whenReadable(parts) {
        return Promise.all(Object.values(parts).filter((part) => part instanceof Blob).map((blob) => {
            const reader = blob.stream().getReader();
            return reader.read().then(() => reader.cancel());
        }));
    }

    function setProgress(percent, text) {
        if (percent === null) {
            progressBar.removeAttribute("value");
        } else {
            progressBar.value = percent;
        }
        progressText.textContent = text;
    }

    // The buttons stay focusable while they cannot be used (aria-disabled),
    // so that the keyboard's place is never lost.
    function setBusy(kind) {
        busy = kind;
        const idle = kind === null;
        runButton.setAttribute("aria-disabled", String(!idle));
        sizeButton.setAttribute("aria-disabled", String(!idle));
        cancelButton.setAttribute("aria-disabled", String(idle));
        document.body.dataset.busy = idle ? "" : kind;
    }

    function finish() {
        setBusy(null);
    }

    function typedTexts() {
        return allFields.map((name) => $(name).value);
    }

    function clearRefusals() {
        for (const name of [...allFields, ...sizePriceNames]) {
            $(name + "-refusal").textContent = "";
            $(name).removeAttribute("aria-invalid");
        }
        $("form-message").textContent = "";
    }

    // Every field at fault marked at once, with its message beside it; the
    // keyboard goes to the first.
    function markRefusals(errors) {
        let first = null;
        // A refused option is shown: its section opens.
        if (optionFields.some((name) => errors[name])) {
            $("more").open = true;
        }
        if (sizePriceNames.some((name) => errors[name])) {
            $("size-prices").open = true;
        }
        for (const name of [...allFields, ...sizePriceNames]) {
            if (errors[name]) {
                $(name + "-refusal").textContent = errors[name];
                $(name).setAttribute("aria-invalid", "true");
                first = first || $(name);
            }
        }
        const count = Object.keys(errors).length;
        $("form-message").textContent = count === 1 ? "One field needs correcting; nothing was computed."
                                                    : `${count} fields need correcting; nothing was computed.`;
        if (first) {
            first.focus();
        }
    }

    // The form checked whole; null (with the fields marked) when it cannot run.
    function checkedForm() {
        clearRefusals();
        const read = readForm(typedTexts());
        if (read.errors) {
            markRefusals(read.errors);
            return null;
        }
        return read;
    }

    // The prices by vial size typed and valid, "price_per_dose_1=0.3&...".
    function sizePriceQuery() {
        return SIZE_PRICES.map((field) => [field.name, readField(field, $(field.name).value)])
            .filter(([, read]) => !read.error && read.text !== "")
            .map(([name, read]) => name + "=" + read.text).join("&");
    }

    // The parameters in the page's address, so that the link reproduces the
    // run (and the prices by vial size of "Which vial size?").
    function writeAddress(texts, options) {
        const sizes = sizePriceQuery();
        const hash = "#" + fields.map((name, i) => name + "=" + encodeURIComponent(texts[i])).join("&") +
                     (options === "" ? "" : "&" + options) + (sizes === "" ? "" : "&" + sizes);
        if (location.hash !== hash) {
            history.replaceState(null, "", hash);
        }
    }

    // Names in the address that this page does not know: a run would leave
    // them out silently, so it is not made until the form is changed.
    let unknownInAddress = [];

    function readAddress() {
        const given = new URLSearchParams(location.hash.replace(/^#/, ""));
        let any = false;
        for (const name of allFields) {
            if (given.has(name)) {
                $(name).value = given.get(name);
                any = true;
            } else if (optionFields.includes(name)) {
                $(name).value = "";
            }
        }
        if (optionFields.some((name) => given.has(name))) {
            $("more").open = true;
        }
        for (const name of sizePriceNames) {
            $(name).value = given.has(name) ? given.get(name) : "";
        }
        if (sizePriceNames.some((name) => given.has(name))) {
            $("size-prices").open = true;
        }
        unknownInAddress = [...given.keys()].filter((name) => !allFields.includes(name) &&
                                                               !sizePriceNames.includes(name));
        return any || unknownInAddress.length > 0;
    }

    // The clinic in a file name: vialpolicy-20s-150p-20v-10d-16s-2o.
    function clinicName(texts) {
        const [sessions, demand, vials, size, slots, opening] = texts;
        return `vialpolicy-${sessions}s-${demand}p-${vials}v-${size}d-${slots}s-${opening}o`;
    }

    function run() {
        if (busy !== null) {
            return;
        }
        const read = checkedForm();
        if (read === null) {
            results.dataset.state = "refused";
            setProgress(0, "Nothing was computed: correct the marked fields.");
            return;
        }
        if (unknownInAddress.length > 0) {
            results.dataset.state = "refused";
            $("results-body").hidden = true;
            $("form-message").textContent = `The page's address names ${unknownInAddress.join(", ")}, which this ` +
                "page does not know; nothing was computed. Change a field or press Run again to run without it.";
            unknownInAddress = [];
            setProgress(0, "Nothing was computed.");
            return;
        }
        writeAddress(read.texts, read.options);
        results.dataset.state = "running";
        delete results.dataset.files;
        delete results.dataset.rule;
        $("results-message").textContent = "";
        $("results-body").hidden = true;
        $("stale").hidden = true;
        delete results.dataset.stale;
        setProgress(0, "Starting…");
        setBusy("run");
        worker = worker || startWorker();
        started = performance.now();
        filesReady = 0;
        ++runNumber;
        runTexts = read.texts;
        runOptions = read.optionTexts;
        worker.postMessage({ kind: "run", args: read.texts, options: read.options });
    }

    function runSweep() {
        if (busy !== null) {
            return;
        }
        let read = checkedForm();
        // The prices by vial size, each checked as the price of one dose; a
        // size without its own price takes the common one, which must then be given.
        const sizePrices = {};
        if (read !== null) {
            const errors = {};
            for (const field of SIZE_PRICES) {
                const one = readField(field, $(field.name).value);
                if (one.error) {
                    errors[field.name] = one.error;
                } else if (one.text !== "") {
                    sizePrices[field.size] = one.text;
                }
            }
            const own = Object.keys(sizePrices).length;
            const needed = sweepSizes.length - own + (sweepSizes.includes(read.values.vial_size) ? 0 : 1);
            if (own > 0 && needed > 0 && read.optionTexts.price_per_dose === "") {
                errors.price_per_dose = "Give the price of one dose here too: it is used for the vial sizes " +
                                        "without a price of their own in “Which vial size?”.";
            }
            if (Object.keys(errors).length > 0) {
                markRefusals(errors);
                read = null;
            }
        }
        if (read === null) {
            sweep.dataset.state = "refused";
            $("sweep-message").textContent = "Nothing was computed: correct the marked fields first.";
            $("sweep-body").hidden = true;
            return;
        }
        writeAddress(read.texts, read.options);
        sweep.dataset.state = "running";
        $("sweep-message").textContent = "";
        $("sweep-body").hidden = true;
        delete sweep.dataset.stale;
        $("sweep-stale").hidden = true;
        setProgress(0, "Which vial size: starting…");
        setBusy("sweep");
        worker = worker || startWorker();
        worker.postMessage({ kind: "sweep", grid: sweepGrid(read.values, read.texts, read.optionTexts, sizePrices) });
    }

    function cancel() {
        if (busy === null) {
            return;
        }
        if (worker !== null) {
            worker.terminate();
            worker = null;
        }
        const area = busy === "sweep" ? sweep : results;
        finish();
        area.dataset.state = "cancelled";
        const answer = area === results && results.dataset.files === "ready";
        const files = area === results && !$("results-body").hidden;
        const what = answer ? "the answer and the five files" : "the five files";
        if (files) {
            $("report-wait").textContent = `Cancelled before the report; ${what} above are complete.`;
            if (results.dataset.rule !== "ready" && $("summary-rule")) {
                $("summary-rule").textContent = "rule: not worked out, cancelled before the clinic rules were compared.";
            }
        }
        setProgress(0, files ? `Cancelled: ${what} are kept; the report was not made.`
                             : "Cancelled: nothing more is being computed.");
        runButton.focus();
    }

    const reportSteps = ["the best simple rule for the answer (every last opening slot compared)",
                         "the report's 2,000 simulated runs of the sessions", "drawing the report"];

    // The console's progress line in the page's words.
    function progressWords(line) {
        const shown = /(\d+)%$/.exec(line);
        return [shown ? Number(shown[1]) : 0,
                shown ? `Computing the policies: ${shown[1]}%` : line.replace(/^Calculating\.*\s*/, "Computing the policies ")];
    }

    function receive(message) {
        if (message.kind === "progress") {
            const [percent, words] = progressWords(message.line);
            setProgress(percent, words);
        } else if (message.kind === "files") {
            filesReady = performance.now();
            // The files, then the answer, each in a task of its own.
            inTurn(() => whenReadable(message.parts).then(() => {
                showFiles(message.parts);
                return new Promise((next) => setTimeout(next, 0));
            }).then(() => showSummary(message.parts)));
        } else if (message.kind === "summary") {
            inTurn(() => showSummary(message.parts));
        } else if (message.kind === "phase") {
            // After the five files, the report's three steps, each with its own share.
            setProgress(message.percent, `Step ${message.step} of 3, ${reportSteps[message.step - 1]}: ` +
                                         `${message.percent}%`);
        } else if (message.kind === "sweep-step") {
            setProgress(Math.round((100 * message.done) / message.total),
                        "Which vial size: " + message.done + " of " + message.total + " vial sizes done");
        } else if (message.kind === "done") {
            const kind = busy;
            finish();
            if (kind === "sweep") {
                showSweep(message.status, message.parts);
            } else {
                inTurn(() => whenReadable(message.parts).then(() => showRun(message.status, message.parts)));
            }
        } else if (message.kind === "error") {
            const area = busy === "sweep" ? sweep : results;
            finish();
            showFailure(area, message.message);
        }
    }

    function showFailure(area, text) {
        area.dataset.state = "failed";
        area.querySelector("[data-field$='message']").textContent = text;
        setProgress(0, "");
    }

    function text(parts, name) {
        return parts[name] ? decoder.decode(parts[name]) : "";
    }

    function downloadLink(list, key, fileName, bytes, type) {
        const url = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes], { type }));
        objectUrls.push(url);
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = url;
        link.download = fileName;
        link.textContent = fileName;
        link.dataset.download = key;
        item.appendChild(link);
        if (fileLabels[key]) {
            const about = document.createElement("span");
            about.className = "about";
            about.textContent = ": " + fileLabels[key];
            item.appendChild(about);
        }
        list.appendChild(item);
        return url;
    }

    // Rounded for reading: whole people or doses, one decimal below one.
    function forReading(value) {
        const size = Math.abs(value);
        if (size >= 1 || value === 0) {
            return String(Math.round(value));
        }
        return size >= 0.05 ? value.toFixed(1) : value.toPrecision(1);
    }

    function percentForReading(rate) {
        const percent = 100 * rate;
        return (percent >= 1 || percent === 0 ? String(Math.round(percent)) : percent.toFixed(1)) + "%";
    }

    // A number on the page: rounded text, the exact value and its name kept.
    function figure(name, exact, shown) {
        const element = document.createElement("span");
        element.className = "figure";
        element.dataset.field = name;
        element.dataset.value = exact;
        element.title = exact;
        element.textContent = shown;
        return element;
    }

    // The sweep's line of this clinic, as {column: text}.
    function summaryRow(parts) {
        const lines = text(parts, "summary.csv").trim().split("\n").map((line) => line.split(","));
        if (lines.length < 2) {
            return null;
        }
        const row = Object.fromEntries(lines[0].map((name, i) => [name, lines[1][i]]));
        if (parts.best_last_slot_wastage_rate) {
            row.best_last_slot_wastage_rate = text(parts, "best_last_slot_wastage_rate");
        }
        return row;
    }

    function writeSummary(row) {
        const card = $("summary-text");
        card.textContent = "";
        const n = (name) => Number(row[name]);
        const put = (...pieces) => {
            for (const piece of pieces) {
                card.append(typeof piece === "string" ? document.createTextNode(piece) : piece);
            }
        };
        const gain = n("optimal_vaccinations") - n("greedy_vaccinations");
        const vials = runTexts[2];
        const slots = runTexts[4];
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
                        figure("best_last_slot", row.best_last_slot, row.best_last_slot), ` of ${slots}).`);
        } else {
            rule.append("rule: open a new vial for a late patient only up to slot ",
                        figure("best_last_slot", row.best_last_slot, row.best_last_slot), ` of ${slots} (`,
                        figure("best_last_slot_vaccinations", row.best_last_slot_vaccinations,
                               forReading(n("best_last_slot_vaccinations"))),
                        " people vaccinated by this rule).");
        }
        put(rule);
        writeFigures(row);
        const [sessions, demand, , size] = runTexts;
        $("summary-clinic").textContent = `For ${demand} patients expected over ${sessions} sessions of ${slots} ` +
            `slots, with ${vials} vials of ${size} doses in stock` +
            FIELDS.filter((field) => field.option && runOptions[field.name])
                .map((field) => `; ${field.label.toLowerCase()}: ${runOptions[field.name]}`).join("") +
            ". Expected figures: single days vary around them.";
        // Hidden columns for scripts: every figure of the sweep's line.
        for (const name of Object.keys(row)) {
            if (!$("summary").querySelector(`[data-field="${name}"]`) && !allFields.includes(name) && name !== "row") {
                const hidden = figure(name, row[name], "");
                hidden.hidden = true;
                card.appendChild(hidden);
            }
        }
        return [card.textContent, rule.textContent];
    }

    // The figures planners report, both policies side by side: doses opened
    // for each dose given, people expected but not vaccinated, and with a
    // price the cost of the doses opened for each vaccination.
    function writeFigures(row) {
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
        item("Doses opened for each dose given (wastage factor)", "wastage_factor", (value) => value.toFixed(2));
        item("People not vaccinated", "unvaccinated", forReading);
        if ("optimal_cost_per_vaccination" in row) {
            item("Cost of the doses opened, per vaccination", "cost_per_vaccination", (value) => value.toFixed(2));
            item("Cost of the doses wasted", "cost_of_doses_wasted", (value) => value.toFixed(2));
        }
    }

    // The planner's figures in one table: a row per policy and rule, with the
    // clinic's parameters on every row (its options too, those set, as the
    // sweep's grid columns). Every figure is the sweep's text of the same
    // value, named as the sweep's column without the policy's prefix.
    function summaryCsv(row) {
        const options = optionFields.filter((name) => runOptions[name]);
        const clinic = [...fields.map((name) => row[name]), ...options.map((name) => runOptions[name])].map(csvCell);
        const priced = "optimal_cost_per_vaccination" in row;
        const figures = ["wastage_factor", "unvaccinated", ...(priced ? ["cost_per_vaccination", "cost_of_doses_wasted"] : [])];
        const lines = [["policy", "last_opening_slot", "expected_vaccinations", "expected_vials_opened",
                        "expected_doses_wasted", "wastage_rate", ...figures, ...fields, ...options].join(",")];
        const line = (words, slot, prefix, rate) =>
            lines.push([words, slot, row[prefix + "_vaccinations"], row[prefix + "_vials_opened"],
                        row[prefix + "_doses_wasted"], rate, ...figures.map((name) => row[prefix + "_" + name]),
                        ...clinic].join(","));
        line("optimal policy", "", "optimal", row.optimal_wastage_rate);
        line("always open", "", "greedy", row.greedy_wastage_rate);
        if ("best_last_slot" in row) {
            line("open up to slot " + row.best_last_slot, row.best_last_slot, "best_last_slot",
                 row.best_last_slot_wastage_rate);
        }
        return lines.join("\r\n") + "\r\n";
    }

    // The five files, as soon as they are made.
    function showFiles(parts) {
        for (const url of objectUrls) {
            URL.revokeObjectURL(url);
        }
        objectUrls = [];
        const name = clinicName(runTexts);
        const list = $("downloads");
        list.textContent = "";
        for (const file of resultFiles) {
            downloadLink(list, file, `${name}-${file}`, parts[file], "text/csv");
        }
        $("report-wait").textContent = "The report is made after the answer.";
        $("report").hidden = true;
        $("report-actions").hidden = true;
        $("results-body").hidden = false;
        const seconds = (time) => ((time - started) / 1000).toFixed(2) + " s";
        $("timing").textContent = `Computed in this browser: the five files in ${seconds(filesReady)}.`;
        $("timing").dataset.filesMs = (filesReady - started).toFixed(0);
    }

    // The answer, with the summary table: with the five files, brought into
    // view and announced, and again with the rule once it is known, which
    // alone is announced then.
    function showSummary(parts) {
        const row = summaryRow(parts);
        if (row === null) {
            return;
        }
        const [sentence, rule] = writeSummary(row);
        const list = $("downloads");
        const old = list.querySelector('a[data-download="Summary.csv"]');
        if (old !== null) {
            URL.revokeObjectURL(old.href);
            objectUrls = objectUrls.filter((url) => url !== old.href);
            old.parentElement.remove();
        }
        const before = list.firstChild;
        downloadLink(list, "Summary.csv", clinicName(runTexts) + "-Summary.csv", summaryCsv(row), "text/csv");
        list.insertBefore(list.lastChild, before);
        if ("best_last_slot" in row) {
            results.dataset.rule = "ready";
        }
        if (results.dataset.files === "ready") {
            $("announce").textContent = rule;
            return;
        }
        results.dataset.files = "ready";
        $("announce").textContent = sentence;
        const card = $("summary");
        card.scrollIntoView({ block: "start" });
        card.focus({ preventScroll: true });
    }

    function describeRefusal(parts) {
        const message = text(parts, "message");
        const needed = text(parts, "memory_needed");
        if (needed !== "") {
            const gigabytes = (bytes) => (Number(bytes) / 1e9).toFixed(1) + " GB";
            return `Too large for this browser: this clinic's tables need ${/^\d+$/.test(needed) ? gigabytes(needed) : "far more"} ` +
                   `of memory, and the page may use ${gigabytes(text(parts, "memory_available"))}. Fewer sessions or ` +
                   "fewer vials in stock make them smaller.";
        }
        if (/not enough memory/.test(message)) {
            return "This clinic ran out of memory in this browser while it was computed. Fewer sessions or fewer " +
                   "vials in stock make it smaller.";
        }
        const accepted = /accepted: (.*)$/.exec(message.trim());
        return accepted ? `This value cannot be computed; possible: ${accepted[1].replace(" x ", " × ")}.` : message;
    }

    function showRun(status, parts) {
        if (status !== 0) {
            const argument = Number(text(parts, "argument") || "0");
            const words = describeRefusal(parts);
            results.dataset.state = status === 2 ? "refused" : "failed";
            $("results-body").hidden = true;
            const errors = {};
            // An option that takes some session past one patient a slot: its
            // line, in the page's words, beside the option's field.
            const message = text(parts, "message").trim();
            const option = FIELDS.find((field) => field.option && message.includes("--" + field.name.replace(/_/g, "-")));
            if (argument >= 1 && argument <= fields.length) {
                errors[fields[argument - 1]] = words;
            } else if (option !== undefined) {
                errors[option.name] = message.replace(/^[^:]*: /, "")
                    .replace("--" + option.name.replace(/_/g, "-"), `“${option.label}”`) + ".";
            } else if (text(parts, "memory_needed") !== "" || /not enough memory/.test(text(parts, "message"))) {
                errors.sessions = words;
                errors.vials = words;
            }
            if (Object.keys(errors).length > 0) {
                markRefusals(errors);
            } else {
                $("results-message").textContent = words;
            }
            setProgress(0, status === 2 ? "Refused: nothing was computed." : "The run failed.");
            return;
        }
        if (results.dataset.files !== "ready") {
            filesReady = filesReady || performance.now();
            showFiles(parts);
            showSummary(parts);
        }
        const name = clinicName(runTexts);
        const list = $("downloads");
        const reportUrl = downloadLink(list, reportFile, `${name}-${reportFile}`, parts[reportFile], "text/html");
        const seconds = (time) => ((time - started) / 1000).toFixed(2) + " s";
        const timing = $("timing");
        timing.textContent = `Computed in this browser: the five files in ${seconds(filesReady)}, ` +
                             `the report in ${seconds(performance.now())}.`;
        timing.dataset.filesMs = (filesReady - started).toFixed(0);
        timing.dataset.reportMs = (performance.now() - started).toFixed(0);
        setProgress(null, "Showing the report…");
        downloadLink(list, "zip", name + ".zip", parts.zip, "application/zip");
        // The report written into the frame in pieces, one task each, the
        // frame's parser taking each piece as it comes, so that the page
        // never stops answering for long.
        parts[reportFile].text().then((html) => {
            const frame = $("report");
            let page = null;
            let at = 0;
            const writePiece = () => {
                if (!objectUrls.includes(reportUrl)) {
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
                setTimeout(() => {
                    fitReport();
                    $("report-actions").hidden = false;
                    $("report-wait").textContent = "";
                    results.dataset.state = "done";
                    setProgress(100, "Done: the answer, the files and the report are ready.");
                }, 0);
            };
            setTimeout(writePiece, 0);
        });
    }

    // The report printed from its frame: the whole of it (the answer and the
    // rules on one page, then the wall card), or the wall card alone, which
    // the report's print style keeps to one page when its body has the class
    // print-card.
    function printReport(cardOnly) {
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
    $("print-report").addEventListener("click", () => printReport(false));
    $("print-card").addEventListener("click", () => printReport(true));

    // The report's frame as tall as its content, again when the width changes.
    function fitReport() {
        const frame = $("report");
        const page = !frame.hidden && frame.contentDocument && frame.contentDocument.documentElement;
        if (page) {
            frame.style.height = "0px";
            frame.style.height = page.scrollHeight + 24 + "px";
        }
    }
    let lastWidth = window.innerWidth;
    window.addEventListener("resize", () => {
        if (window.innerWidth !== lastWidth) {
            lastWidth = window.innerWidth;
            fitReport();
        }
    });

    // The grid of the vial-size question: the form's clinic, with the same
    // doses in stock, in each vial size.
    function csvCell(value) {
        return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
    }

    function sweepGrid(values, texts, optionTexts, sizePrices = {}) {
        const [sessions, demand, , , slots, openingSlots] = texts;
        const priced = Object.keys(sizePrices).length > 0;
        const options = optionFields.filter((name) => optionTexts[name] !== "" || (priced && name === "price_per_dose"));
        const doses = values.vials * values.vial_size;
        const sizes = sweepSizes.slice();
        if (!sizes.includes(values.vial_size)) {
            sizes.push(values.vial_size);
            sizes.sort((a, b) => a - b);
        }
        const lines = [["vial_size", "vials", "sessions", "demand", "slots", "opening_slots", ...options].join(",")];
        for (const size of sizes) {
            const count = Math.floor(doses / size);
            lines.push([String(size), String(count), sessions, demand, slots, openingSlots,
                        ...options.map((name) => name === "price_per_dose" && size in sizePrices ? sizePrices[size]
                                                                                               : optionTexts[name])]
                .map(csvCell).join(","));
        }
        return lines.join("\n") + "\n";
    }

    // A table's lines and cells; a quoted cell (a list of numbers) may hold commas.
    function parseTable(csv) {
        return csv.split("\n").filter((line) => line !== "").map((line) => {
            const cells = [];
            const cell = /("(?:[^"]|"")*"|[^,]*)(,|$)/g;
            for (let found = cell.exec(line); found !== null; found = cell.exec(line)) {
                const value = found[1];
                cells.push(value.startsWith('"') ? value.slice(1, -1).replace(/""/g, '"') : value);
                if (found[2] === "") {
                    break;
                }
            }
            return cells;
        });
    }

    const svgNamespace = "http://www.w3.org/2000/svg";
    function svg(name, attributes, parent) {
        const element = document.createElementNS(svgNamespace, name);
        for (const [key, value] of Object.entries(attributes)) {
            element.setAttribute(key, value);
        }
        if (parent) {
            parent.appendChild(element);
        }
        return element;
    }

    // Vaccinations and doses wasted against the vial size, both policies.
    function drawSweepChart(rows, column) {
        const series = [
            { key: "optimal_vaccinations", label: "vaccinations, optimal policy", colour: "#1f4e79", dash: "" },
            { key: "greedy_vaccinations", label: "vaccinations, always open", colour: "#1f4e79", dash: "6 4" },
            { key: "optimal_doses_wasted", label: "doses wasted, optimal policy", colour: "#b35900", dash: "" },
            { key: "greedy_doses_wasted", label: "doses wasted, always open", colour: "#b35900", dash: "6 4" },
        ];
        const width = 720, height = 360, left = 78, right = 250, top = 20, bottom = 56;
        const values = rows.flatMap((row) => series.map((s) => Number(row[column[s.key]])));
        // Gridlines at round steps (1, 2 or 5 times a power of ten), four or so of them.
        const rough = Math.max(1, ...values) / 4;
        const power = Math.pow(10, Math.floor(Math.log10(rough)));
        const step = [1, 2, 5, 10].map((f) => f * power).find((candidate) => candidate >= rough);
        const ticks = Math.ceil(Math.max(1, ...values) / step);
        const highest = ticks * step;
        const x = (i) => left + (rows.length === 1 ? 0.5 : i / (rows.length - 1)) * (width - left - right);
        const y = (v) => top + (1 - v / highest) * (height - top - bottom);
        const chart = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "data-chart": "vial-size",
                                   "aria-label": "Expected vaccinations and doses wasted against the vial size; the values are in the table below" });
        svg("line", { x1: left, y1: y(0), x2: width - right, y2: y(0), stroke: "#595959" }, chart);
        svg("line", { x1: left, y1: top, x2: left, y2: y(0), stroke: "#595959" }, chart);
        for (let k = 0; k <= ticks; ++k) {
            const v = k * step;
            svg("line", { x1: left, y1: y(v), x2: width - right, y2: y(v), stroke: "#e0e0e0" }, chart);
            svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 14 }, chart).textContent = String(v);
        }
        rows.forEach((row, i) => {
            svg("text", { x: x(i), y: y(0) + 18, "text-anchor": "middle", "font-size": 14 }, chart).textContent = row[column.vial_size];
        });
        svg("text", { x: (left + width - right) / 2, y: height - 10, "text-anchor": "middle", "font-size": 14,
                      "font-weight": 600 }, chart).textContent = "Vial size (doses in one vial)";
        svg("text", { x: 18, y: (top + y(0)) / 2, "text-anchor": "middle", "font-size": 14, "font-weight": 600,
                      transform: `rotate(-90 18 ${(top + y(0)) / 2})` }, chart).textContent =
            "People or doses, expected over all sessions";
        series.forEach((s, k) => {
            const points = rows.map((row, i) => `${x(i)},${y(Number(row[column[s.key]]))}`).join(" ");
            svg("polyline", { points, fill: "none", stroke: s.colour, "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
            rows.forEach((row, i) => {
                const mark = svg("circle", { cx: x(i), cy: y(Number(row[column[s.key]])), r: 3.5, fill: s.colour,
                                             "data-series": s.key, "data-vial-size": row[column.vial_size],
                                             "data-value": row[column[s.key]] }, chart);
                svg("title", {}, mark).textContent = `${s.label}, ${row[column.vial_size]}-dose vials: ${row[column[s.key]]}`;
            });
            const ly = top + 14 + k * 24;
            svg("line", { x1: width - right + 15, y1: ly - 4, x2: width - right + 45, y2: ly - 4, stroke: s.colour,
                          "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
            svg("text", { x: width - right + 50, y: ly, "font-size": 14 }, chart).textContent = s.label;
        });
        return chart;
    }

    function showSweep(status, parts) {
        const table = text(parts, "table.csv");
        const message = text(parts, "message");
        const faults = message.trim() === "" ? "" :
            "Some vial sizes could not be computed: " + message.trim().split("\n").join("; ") + ".";
        $("sweep-message").textContent = faults;
        if (table === "") {
            sweep.dataset.state = status === 2 ? "refused" : "failed";
            setProgress(0, "Which vial size: nothing was computed.");
            return;
        }
        const rows = parseTable(table);
        const header = rows.shift();
        if (rows.length === 0) {
            sweep.dataset.state = "refused";
            setProgress(0, "Which vial size: every vial size was refused; nothing was computed.");
            return;
        }
        const column = Object.fromEntries(header.map((name, i) => [name, i]));
        const shown = ["vial_size", "vials", "optimal_vaccinations", "greedy_vaccinations", "optimal_doses_wasted",
                       "greedy_doses_wasted", "optimal_wastage_rate", "greedy_wastage_rate", "best_last_slot",
                       "best_last_slot_vaccinations"];
        const headings = ["doses in one vial", "vials", "people vaccinated, optimal", "people vaccinated, always open",
                          "doses wasted, optimal", "doses wasted, always open", "wastage, optimal",
                          "wastage, always open", "open up to slot", "people vaccinated with it"];
        // With a price per dose, what a vaccination costs in each size.
        const priced = "optimal_cost_per_vaccination" in column;
        if (priced) {
            shown.splice(2, 0, "price_per_dose");
            headings.splice(2, 0, "price of one dose");
            shown.push("optimal_cost_per_vaccination", "greedy_cost_per_vaccination", "optimal_cost_of_doses_wasted",
                       "greedy_cost_of_doses_wasted");
            headings.push("cost per vaccination, optimal", "cost per vaccination, always open",
                          "cost of doses wasted, optimal", "cost of doses wasted, always open");
        }
        const element = $("sweep-table");
        element.textContent = "";
        const caption = document.createElement("caption");
        caption.textContent = "Expected figures for the same doses in stock (each cell holds the exact value as its tooltip)";
        element.appendChild(caption);
        const head = element.createTHead().insertRow();
        headings.forEach((heading) => {
            const cell = document.createElement("th");
            cell.scope = "col";
            cell.textContent = heading;
            head.appendChild(cell);
        });
        const body = element.createTBody();
        for (const row of rows) {
            const line = body.insertRow();
            for (const name of shown) {
                const cell = line.insertCell();
                const exact = row[column[name]];
                cell.dataset.column = name;
                cell.dataset.value = exact;
                cell.title = exact;
                const number = Number(exact);
                cell.textContent = name === "price_per_dose" ? exact
                                 : name.endsWith("rate") ? percentForReading(number)
                                 : name.includes("cost") ? number.toFixed(2)
                                 : Number.isInteger(number) ? exact : number.toFixed(1);
            }
        }
        // The answer in words: the size with the most people vaccinated under
        // the optimal policy (on a tie the larger vial, fewer to handle).
        let best = rows[0];
        for (const row of rows) {
            if (Number(row[column.optimal_vaccinations]) >= Number(best[column.optimal_vaccinations])) {
                best = row;
            }
        }
        const answer = $("sweep-answer");
        answer.textContent = "";
        answer.append("Most people vaccinated: ",
                      figure("vial_size", best[column.vial_size], best[column.vial_size] + "-dose vials"), " (",
                      figure("optimal_vaccinations", best[column.optimal_vaccinations],
                             forReading(Number(best[column.optimal_vaccinations]))),
                      " people, with the optimal policy).");
        if (priced) {
            // The lowest cost per vaccination among the sizes that vaccinate
            // anyone (on a tie the larger vial).
            let cheapest = null;
            for (const row of rows) {
                const cost = Number(row[column.optimal_cost_per_vaccination]);
                if (Number(row[column.optimal_vaccinations]) > 0 &&
                    (cheapest === null || cost <= Number(cheapest[column.optimal_cost_per_vaccination]))) {
                    cheapest = row;
                }
            }
            if (cheapest !== null) {
                const cost = cheapest[column.optimal_cost_per_vaccination];
                answer.append(" At these prices, the lowest cost per vaccination: ",
                              figure("cheapest_vial_size", cheapest[column.vial_size],
                                     cheapest[column.vial_size] + "-dose vials"), " (",
                              figure("optimal_cost_per_vaccination", cost, Number(cost).toFixed(2)),
                              " for the doses opened per person vaccinated, with the optimal policy).");
            }
        } else {
            answer.append(" Without prices, smaller vials waste fewer doses; weigh that against their cost per dose " +
                          "(More about the clinic: price of one dose).");
        }
        const chart = $("sweep-chart");
        chart.textContent = "";
        chart.appendChild(drawSweepChart(rows, column));
        const list = $("sweep-downloads");
        list.textContent = "";
        downloadLink(list, "vial-size-grid.csv", "vial-size-grid.csv", parts["grid.csv"], "text/csv");
        downloadLink(list, "vial-size-results.csv", "vial-size-results.csv", parts["table.csv"], "text/csv");
        $("sweep-body").hidden = false;
        sweep.dataset.state = status === 0 ? "done" : "partial";
        setProgress(100, "Which vial size: done.");
        $("sweep-heading").scrollIntoView({ block: "start" });
        answer.setAttribute("tabindex", "-1");
        answer.focus({ preventScroll: true });
        $("announce").textContent = answer.textContent;
    }

    form.addEventListener("submit", (event) => {
        event.preventDefault();
        run();
    });
    cancelButton.addEventListener("click", cancel);
    $("size-price-fields").addEventListener("input", () => {
        if (sweep.dataset.state === "done" || sweep.dataset.state === "partial") {
            sweep.dataset.stale = "true";
            $("sweep-stale").hidden = false;
        }
    });
    sizeButton.addEventListener("click", runSweep);
    // Results that no longer match the form say so.
    form.addEventListener("input", () => {
        if (results.dataset.files === "ready" && results.dataset.stale !== "true") {
            results.dataset.stale = "true";
            $("stale").hidden = false;
        }
        if (sweep.dataset.state === "done" || sweep.dataset.state === "partial") {
            sweep.dataset.stale = "true";
            $("sweep-stale").hidden = false;
        }
    });
    window.addEventListener("hashchange", () => {
        if (busy === null && readAddress()) {
            run();
        }
    });
    // A link that names the parameters runs them at once.
    if (readAddress()) {
        run();
    }
})();
