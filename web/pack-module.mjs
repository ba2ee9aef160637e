// Puts the compiled calculator into the page's worker source: the module's
// JavaScript as it is, after the WebAssembly binary compressed with gzip and
// written in base64 (vialpolicyModuleGzip), which the worker unpacks with the
// browser's own DecompressionStream. The binary is carried byte for byte;
// compressed, it takes less than half the room in the page.
//
//   node pack-module.mjs MODULE.js MODULE.wasm OUTPUT.js
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";

const [script, binary, output] = process.argv.slice(2);
const packed = gzipSync(readFileSync(binary), { level: 9 }).toString("base64");
writeFileSync(output + ".part", `const vialpolicyModuleGzip = "${packed}";\n${readFileSync(script, "utf8")}`);
renameSync(output + ".part", output);
