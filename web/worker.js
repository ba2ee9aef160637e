// The page's worker: the compiled calculator (createVialpolicyModule and its
// compressed binary, just above in the same source) runs here, away from the
// page, so that the page stays responsive and Cancel can end a run by ending
// the worker.
//
// Requests: {kind: "run", args: [six texts], options: "name=value&..."} or {kind: "sweep", grid: text}.
// Messages back: {kind: "progress", line}, {kind: "files", parts} (the five
// files) and {kind: "summary", parts} (with the clinic's line of a sweep),
// while the report is still being made, {kind: "phase", step, percent} (the
// report's three steps, each with its share done),
// {kind: "sweep-step", done, total}, and at the end {kind: "done", status,
// parts: {name: Uint8Array}}, or {kind: "error", message}.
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
            onPhase: (step, percent) => postMessage({ kind: "phase", step, percent }),
            onSweepStep: (done, total) => postMessage({ kind: "sweep-step", done, total }),
            // The five files, then the clinic's summary, before the report is made.
            onPartsReady: (module, stage) => {
                const parts = takeParts(module);
                postMessage({ kind: stage, parts }, Object.values(parts).map((bytes) => bytes.buffer));
            },
        }));
    }
    return loading;
}

function takeParts(module) {
    const parts = {};
    const count = module._vialpolicyPartCount();
    for (let i = 0; i < count; ++i) {
        const name = module.UTF8ToString(module._vialpolicyPartName(i));
        const start = module._vialpolicyPartBytes(i);
        const size = module._vialpolicyPartSize(i);
        parts[name] = module.HEAPU8.slice(start, start + size);
    }
    return parts;
}

self.onmessage = async (event) => {
    const request = event.data;
    try {
        const module = await calculator();
        let status;
        if (request.kind === "run") {
            status = module.ccall("vialpolicyRunWithOptions", "number",
                                  ["string", "string", "string", "string", "string", "string", "string"],
                                  [...request.args, request.options || ""]);
        } else {
            status = module.ccall("vialpolicySweep", "number", ["string"], [request.grid]);
        }
        const parts = takeParts(module);
        postMessage({ kind: "done", request: request.kind, status, parts },
                    Object.values(parts).map((bytes) => bytes.buffer));
    } catch (error) {
        postMessage({ kind: "error", message: String(error && error.message ? error.message : error) });
    }
};
