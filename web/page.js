// The page: the form, the runs in a worker, and what comes back from them.
// Every number shown or offered for download is made by the compiled
// calculator in the worker; this script only places it on the page.
"use strict";
(function () {
    const fields = ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots"];
    const resultFiles = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                         "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"];
    const reportFile = "Report.html";
    const sweepSizes = [1, 2, 5, 10, 20];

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

    let worker = null;
    let busy = null; // "run" or "sweep" while the worker computes
    let objectUrls = [];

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
            showFailure(area, "The calculator could not be started: " + event.message);
        };
        return made;
    }

    // The times of the run shown last: from Run to the five files, and to the report.
    let started = 0;
    let filesReady = 0;

    function setProgress(percent, text) {
        progressBar.value = percent;
        progressText.textContent = text;
    }

    function setBusy(kind) {
        busy = kind;
        runButton.disabled = kind !== null;
        sizeButton.disabled = kind !== null;
        cancelButton.disabled = kind === null;
    }

    function finish() {
        setBusy(null);
    }

    function texts() {
        return fields.map((name) => $(name).value);
    }

    function clearRefusals() {
        for (const name of fields) {
            $(name + "-refusal").textContent = "";
            $(name).removeAttribute("aria-invalid");
        }
    }

    // The parameters in the page's address, so that the link reproduces the run.
    function writeAddress() {
        const hash = "#" + fields.map((name) => name + "=" + encodeURIComponent($(name).value)).join("&");
        if (location.hash !== hash) {
            history.replaceState(null, "", hash);
        }
    }

    function readAddress() {
        const given = new URLSearchParams(location.hash.replace(/^#/, ""));
        let any = false;
        for (const name of fields) {
            if (given.has(name)) {
                $(name).value = given.get(name);
                any = true;
            }
        }
        return any;
    }

    function run() {
        if (busy !== null) {
            return;
        }
        clearRefusals();
        writeAddress();
        results.dataset.state = "running";
        $("results-message").textContent = "";
        $("results-body").hidden = true;
        setProgress(0, "Starting…");
        setBusy("run");
        worker = worker || startWorker();
        started = performance.now();
        filesReady = 0;
        worker.postMessage({ kind: "run", args: texts() });
    }

    function runSweep() {
        if (busy !== null) {
            return;
        }
        sweep.dataset.state = "running";
        $("sweep-message").textContent = "";
        $("sweep-body").hidden = true;
        setProgress(0, "Which vial size: starting…");
        setBusy("sweep");
        worker = worker || startWorker();
        worker.postMessage({ kind: "sweep", grid: sweepGrid() });
    }

    function cancel() {
        if (worker !== null) {
            worker.terminate();
            worker = null;
        }
        const area = busy === "sweep" ? sweep : results;
        finish();
        area.dataset.state = "cancelled";
        setProgress(0, "Cancelled: nothing more is being computed.");
    }

    function receive(message) {
        if (message.kind === "progress") {
            const shown = /(\d+)%$/.exec(message.line);
            setProgress(shown ? Number(shown[1]) : 0, message.line);
        } else if (message.kind === "phase") {
            // The report's rules and horizons have no count of their own: the
            // bar shows that work goes on without saying how much is left.
            filesReady = performance.now();
            setProgress(100, "Calculating... 100%, now the report (rules and 2,000 simulated horizons)…");
            progressBar.removeAttribute("value");
        } else if (message.kind === "sweep-step") {
            setProgress(Math.round((100 * message.done) / message.total),
                        "Which vial size: " + message.done + " of " + message.total + " vial sizes evaluated");
        } else if (message.kind === "done") {
            const kind = busy;
            finish();
            if (kind === "sweep") {
                showSweep(message.status, message.parts);
            } else {
                showRun(message.status, message.parts);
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

    function downloadLink(list, name, bytes, type) {
        const url = URL.createObjectURL(new Blob([bytes], { type }));
        objectUrls.push(url);
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        link.textContent = name;
        link.dataset.download = name;
        item.appendChild(link);
        list.appendChild(item);
    }

    function showRun(status, parts) {
        for (const url of objectUrls) {
            URL.revokeObjectURL(url);
        }
        objectUrls = [];
        if (status !== 0) {
            const message = text(parts, "message");
            const argument = Number(text(parts, "argument") || "0");
            results.dataset.state = status === 2 ? "refused" : "failed";
            $("results-message").textContent = message;
            if (argument >= 1 && argument <= fields.length) {
                const name = fields[argument - 1];
                $(name + "-refusal").textContent = message;
                $(name).setAttribute("aria-invalid", "true");
                $(name).focus();
            }
            setProgress(0, status === 2 ? "Refused: nothing was computed." : "The run failed.");
            return;
        }
        for (const field of results.querySelectorAll("[data-field$='_vaccinations']")) {
            field.textContent = text(parts, field.dataset.field);
        }
        const list = $("downloads");
        list.textContent = "";
        const all = [];
        for (const name of resultFiles) {
            downloadLink(list, name, parts[name], "text/csv");
            all.push({ name, bytes: parts[name] });
        }
        downloadLink(list, reportFile, parts[reportFile], "text/html");
        all.push({ name: reportFile, bytes: parts[reportFile] });
        downloadLink(list, "vialpolicy-results.zip", storedZip(all), "application/zip");
        const frame = $("report");
        frame.onload = () => {
            const page = frame.contentDocument && frame.contentDocument.documentElement;
            if (page) {
                frame.style.height = page.scrollHeight + 24 + "px";
            }
            results.dataset.state = "done";
        };
        $("results-body").hidden = false;
        frame.srcdoc = text(parts, reportFile);
        const seconds = (time) => ((time - started) / 1000).toFixed(2) + " s";
        const timing = $("timing");
        timing.textContent = `Computed in this browser: the five files in ${seconds(filesReady)}, ` +
                             `with the report in ${seconds(performance.now())}.`;
        timing.dataset.filesMs = (filesReady - started).toFixed(0);
        timing.dataset.reportMs = (performance.now() - started).toFixed(0);
        // The console's last state, as a terminal shows it (a backspace takes back one character).
        const shown = [];
        for (const character of text(parts, "console")) {
            if (character === "\b") {
                shown.pop();
            } else {
                shown.push(character);
            }
        }
        setProgress(100, shown.join("") + ": done.");
    }

    // The grid of the vial-size question: the form's clinic, with the same
    // doses in stock, in each vial size.
    function csvCell(value) {
        return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
    }

    function sweepGrid() {
        const [sessions, demand, vials, vialSize, slots, openingSlots] = texts();
        const doses = parseInt(vials, 10) * parseInt(vialSize, 10);
        const sizes = sweepSizes.slice();
        const own = parseInt(vialSize, 10);
        if (Number.isFinite(own) && own >= 1 && !sizes.includes(own)) {
            sizes.push(own);
            sizes.sort((a, b) => a - b);
        }
        const lines = ["vial_size,vials,sessions,demand,slots,opening_slots"];
        for (const size of sizes) {
            const count = Number.isFinite(doses) && doses >= 0 ? Math.floor(doses / size) : 0;
            lines.push([String(size), String(count), sessions, demand, slots, openingSlots].map(csvCell).join(","));
        }
        return lines.join("\n") + "\n";
    }

    function parseTable(csv) {
        return csv.split("\n").filter((line) => line !== "").map((line) => line.split(","));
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
        const width = 720, height = 340, left = 60, right = 230, top = 20, bottom = 50;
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
            svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 11 }, chart).textContent = String(v);
        }
        rows.forEach((row, i) => {
            svg("text", { x: x(i), y: y(0) + 18, "text-anchor": "middle", "font-size": 12 }, chart).textContent = row[column.vial_size];
        });
        svg("text", { x: (left + width - right) / 2, y: height - 10, "text-anchor": "middle", "font-size": 12 }, chart).textContent = "doses per vial";
        series.forEach((s, k) => {
            const points = rows.map((row, i) => `${x(i)},${y(Number(row[column[s.key]]))}`).join(" ");
            svg("polyline", { points, fill: "none", stroke: s.colour, "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
            rows.forEach((row, i) => {
                const mark = svg("circle", { cx: x(i), cy: y(Number(row[column[s.key]])), r: 3.5, fill: s.colour,
                                             "data-series": s.key, "data-vial-size": row[column.vial_size],
                                             "data-value": row[column[s.key]] }, chart);
                svg("title", {}, mark).textContent = `${s.label}, ${row[column.vial_size]}-dose vials: ${row[column[s.key]]}`;
            });
            const ly = top + 14 + k * 20;
            svg("line", { x1: width - right + 15, y1: ly - 4, x2: width - right + 45, y2: ly - 4, stroke: s.colour,
                          "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
            svg("text", { x: width - right + 50, y: ly, "font-size": 12 }, chart).textContent = s.label;
        });
        return chart;
    }

    function showSweep(status, parts) {
        const table = text(parts, "table.csv");
        const message = text(parts, "message");
        $("sweep-message").textContent = message;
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
        const headings = ["doses per vial", "vials", "vaccinations, optimal", "vaccinations, always open",
                          "doses wasted, optimal", "doses wasted, always open", "wastage, optimal",
                          "wastage, always open", "best last opening slot", "vaccinations with it"];
        const element = $("sweep-table");
        element.textContent = "";
        const caption = document.createElement("caption");
        caption.textContent = "Expected figures for the full stock (each cell holds the exact value in data-value and as its tooltip)";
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
                cell.textContent = name.endsWith("rate") ? (100 * number).toFixed(1) + "%"
                                 : Number.isInteger(number) ? exact : number.toFixed(2);
            }
        }
        const chart = $("sweep-chart");
        chart.textContent = "";
        chart.appendChild(drawSweepChart(rows, column));
        const list = $("sweep-downloads");
        list.textContent = "";
        downloadLink(list, "vial-size-grid.csv", parts["grid.csv"], "text/csv");
        downloadLink(list, "vial-size-results.csv", parts["table.csv"], "text/csv");
        $("sweep-body").hidden = false;
        sweep.dataset.state = status === 0 ? "done" : "partial";
        setProgress(100, "Which vial size: done.");
        $("sweep-heading").scrollIntoView({ block: "start" });
    }

    // A zip archive of the files as they are ("stored", no compression).
    const crcTable = (() => {
        const table = new Uint32Array(256);
        for (let n = 0; n < 256; ++n) {
            let c = n;
            for (let k = 0; k < 8; ++k) {
                c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            }
            table[n] = c >>> 0;
        }
        return table;
    })();

    function crc32(bytes) {
        let c = 0xffffffff;
        for (let i = 0; i < bytes.length; ++i) {
            c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
        }
        return (c ^ 0xffffffff) >>> 0;
    }

    function storedZip(files) {
        const encoder = new TextEncoder();
        const chunks = [];
        const central = [];
        let offset = 0;
        const header = (size) => {
            const buffer = new ArrayBuffer(size);
            return [new DataView(buffer), new Uint8Array(buffer)];
        };
        for (const file of files) {
            const name = encoder.encode(file.name);
            const crc = crc32(file.bytes);
            const [local, localBytes] = header(30);
            local.setUint32(0, 0x04034b50, true);
            local.setUint16(4, 10, true);          // version needed: 1.0
            local.setUint16(8, 0, true);           // stored
            local.setUint16(12, 0x21, true);       // 1980-01-01, 00:00
            local.setUint32(14, crc, true);
            local.setUint32(18, file.bytes.length, true);
            local.setUint32(22, file.bytes.length, true);
            local.setUint16(26, name.length, true);
            chunks.push(localBytes, name, file.bytes);
            const [entry, entryBytes] = header(46);
            entry.setUint32(0, 0x02014b50, true);
            entry.setUint16(4, 10, true);
            entry.setUint16(6, 10, true);
            entry.setUint16(14, 0x21, true);
            entry.setUint32(16, crc, true);
            entry.setUint32(20, file.bytes.length, true);
            entry.setUint32(24, file.bytes.length, true);
            entry.setUint16(28, name.length, true);
            entry.setUint32(42, offset, true);
            central.push(entryBytes, name);
            offset += 30 + name.length + file.bytes.length;
        }
        const centralSize = central.reduce((sum, part) => sum + part.length, 0);
        const [end, endBytes] = header(22);
        end.setUint32(0, 0x06054b50, true);
        end.setUint16(8, files.length, true);
        end.setUint16(10, files.length, true);
        end.setUint32(12, centralSize, true);
        end.setUint32(16, offset, true);
        return new Blob([...chunks, ...central, endBytes]);
    }

    form.addEventListener("submit", (event) => {
        event.preventDefault();
        run();
    });
    cancelButton.addEventListener("click", cancel);
    sizeButton.addEventListener("click", runSweep);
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
