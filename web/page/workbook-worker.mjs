// The workbook's writer for the page's worker: bundled on its own (not into
// the page's script) and put before worker.js in the worker's source, so that
// a workbook is written away from the page, whatever the size of the tables.
// It defines resultsWorkbook(request), which worker.js calls for a request
// {kind: "workbook", files, row, clinic, parameters, more}: files are the
// five result files as Blobs, the rest as workbookSheets (workbook.mjs) takes
// them; the sheets' print settings are written in by workbook-print.mjs.
// The file is written by write-excel-file (pinned in web/package-lock.json).
import writeExcelFile from "write-excel-file/browser";
import { RESULT_TABLES, WORKBOOK_TYPE, workbookSheets } from "./workbook.mjs";
import { printFeature } from "./workbook-print.mjs";

self.resultsWorkbook = async (request) => {
    const texts = {};
    for (const table of RESULT_TABLES) {
        texts[table.file] = await request.files[table.file].text();
    }
    const sheets = workbookSheets(texts, request.row, request.clinic, request.parameters, request.more || {});
    const blob = await writeExcelFile(sheets, { features: [printFeature] }).toBlob();
    return blob.type === WORKBOOK_TYPE ? blob : new Blob([blob], { type: WORKBOOK_TYPE });
};
