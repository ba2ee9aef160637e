// The page's worker: the compiled calculator (createVialpolicyModule and its
// compressed binary, just above in the same source) runs here, away from the
// page, so that the page stays responsive and Cancel can end a run by ending
// the worker.
//
// Requests: {kind: "run", args: [six texts], options: "name=value&..."} or {kind: "sweep", grid: text, rules:
// whether to find each size's best last opening slot}.
// Messages back: {kind: "progress", line}, {kind: "files", parts} (the five
// files and the clinic's line of a sweep), with opened vials kept {kind:
// "keeping", parts} (the same clinic's line with them not kept), and {kind:
// "summary", parts} (the line again with the best rule), while the report is
// still being made, {kind: "phase", step, steps, percent} (the steps after
// the five files, as many as the module counts, each with its share done),
// {kind: "sweep-step", done, total, part, percent} (the sizes done, and of the
// one under way its part, 0 the policies or 1 the rules, with its percent), and at the end {kind: "done", status,
// parts}, or {kind: "error", message}. Parts are {name: Uint8Array}, but the
// files offered for download (the five .CSV files, Report.html and, at the
// end of a run, "zip", all of them in one archive) come as Blobs: made here,
// they cost the page nothing however large the clinic.
"use strict";

let loading = null;

// The module's binary, carried compressed in the page.
async function moduleBinary() {
    const packed = Uint8Array.from(atob(vialpolicyModuleGzip), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

function calculator() {
    if (loading === null) {
        loading = moduleBinary().then((wasmBinary) => createVialpolicyModule({
            wasmBinary,
            onProgressLine: (line) => postMessage({ kind: "progress", line }),
            onPhase: (step, steps, percent) => postMessage({ kind: "phase", step, steps, percent }),
            onSweepStep: (done, total, part, percent) => postMessage({ kind: "sweep-step", done, total, part, percent }),
            // The five files, then the clinic's lines, before the report is
            // made; the files are sent once, not again with a later stage.
            onPartsReady: (module, stage) =>
                postParts({ kind: stage }, takeParts(module, (name) => stage === "files" || !isFile(name))),
        }));
    }
    return loading;
}

const isFile = (name) => /\.(CSV|html)$/.test(name);

// A message with its parts, the files among them as Blobs.
function postParts(message, parts) {
    const transfer = [];
    for (const [name, bytes] of Object.entries(parts)) {
        if (isFile(name)) {
            parts[name] = new Blob([bytes], { type: name.endsWith(".html") ? "text/html" : "text/csv" });
        } else if (bytes instanceof Uint8Array) {
            transfer.push(bytes.buffer);
        }
    }
    postMessage({ ...message, parts }, transfer);
}

// A zip archive of the files as they are ("stored", no compression), each
// dated now.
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

// The date and time of now, as a zip entry holds them (local time, two-second steps).
function dosTimeAndDate(now) {
    const time = (now.getHours() << 11) | (now.getMinutes() << 5) | Math.floor(now.getSeconds() / 2);
    const date = ((Math.max(now.getFullYear(), 1980) - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
    return [time, date];
}

function storedZip(files, now) {
    const [dosTime, dosDate] = dosTimeAndDate(now);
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
        local.setUint16(10, dosTime, true);
        local.setUint16(12, dosDate, true);
        local.setUint32(14, crc, true);
        local.setUint32(18, file.bytes.length, true);
        local.setUint32(22, file.bytes.length, true);
        local.setUint16(26, name.length, true);
        chunks.push(localBytes, name, file.bytes);
        const [entry, entryBytes] = header(46);
        entry.setUint32(0, 0x02014b50, true);
        entry.setUint16(4, 10, true);
        entry.setUint16(6, 10, true);
        entry.setUint16(12, dosTime, true);
        entry.setUint16(14, dosDate, true);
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
    return new Blob([...chunks, ...central, endBytes], { type: "application/zip" });
}

// The module's parts, or those whose name `wanted` accepts, copied out.
function takeParts(module, wanted = () => true) {
    const parts = {};
    const count = module._vialpolicyPartCount();
    for (let i = 0; i < count; ++i) {
        const name = module.UTF8ToString(module._vialpolicyPartName(i));
        if (!wanted(name)) {
            continue;
        }
        const start = module._vialpolicyPartBytes(i);
        const size = module._vialpolicyPartSize(i);
        parts[name] = module.HEAPU8.slice(start, start + size);
    }
    return parts;
}

self.onmessage = async (event) => {
    const request = event.data;
    // The workbook of a run's results, Results.xlsx, asked of a worker of
    // its own, which never loads the calculator: {kind: "workbook", files,
    // row, clinic, parameters} (see resultsWorkbook, bundled from
    // web/page/workbook-worker.mjs just above), answered {kind: "workbook", blob}.
    if (request.kind === "workbook") {
        resultsWorkbook(request).then((blob) => postMessage({ kind: "workbook", blob }), (error) =>
            postMessage({ kind: "error", message: String(error && error.message ? error.message : error) }));
        return;
    }
    try {
        const module = await calculator();
        let status;
        if (request.kind === "run") {
            status = module.ccall("vialpolicyRunWithOptions", "number",
                                  ["string", "string", "string", "string", "string", "string", "string"],
                                  [...request.args, request.options || ""]);
        } else {
            status = module.ccall("vialpolicySweep", "number", ["string", "number"], [request.grid, request.rules ? 1 : 0]);
        }
        const parts = takeParts(module);
        if (request.kind === "run" && status === 0) {
            const names = Object.keys(parts).filter(isFile);
            parts.zip = storedZip(names.map((name) => ({ name, bytes: parts[name] })), new Date());
        }
        postParts({ kind: "done", request: request.kind, status }, parts);
    } catch (error) {
        postMessage({ kind: "error", message: String(error && error.message ? error.message : error) });
    }
};
