// Printing the workbook: each sheet's print area, the rows and columns
// printed again on every page, and the pages across and down the sheet is
// fitted to (the Summary on one page). The sheets carry these as `print`
// ({area: "A1:D30", titleRows: [first, last], titleColumns: "A", across,
// down}, down 0 for as many pages as it takes); write-excel-file has no
// words for them, so they are written into the file's XML as it is made:
// the print areas and titles as the workbook's defined names, the fitting
// in each sheet's page setup. Nothing here touches the cells.

const absolute = (range) => range.replace(/([A-Z]+)(\d+)/g, "$$$1$$$2");
const quotedSheet = (name) => `'${name.replace(/'/g, "''")}'`;
const escaped = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// The workbook's defined names for printing, in the order of the sheets
// (each sheet's index is its localSheetId): print areas, then print titles.
export function printNames(sheets) {
    const names = [];
    sheets.forEach((sheet, index) => {
        const print = sheet && sheet.print;
        if (!print) {
            return;
        }
        const name = quotedSheet(sheet.sheet);
        names.push(`<definedName name="_xlnm.Print_Area" localSheetId="${index}">` +
                   escaped(`${name}!${absolute(print.area)}`) + "</definedName>");
        const titles = [];
        if (print.titleColumns) {
            titles.push(`${name}!$${print.titleColumns}:$${print.titleColumns}`);
        }
        if (print.titleRows) {
            titles.push(`${name}!$${print.titleRows[0]}:$${print.titleRows[1]}`);
        }
        if (titles.length > 0) {
            names.push(`<definedName name="_xlnm.Print_Titles" localSheetId="${index}">` +
                       escaped(titles.join(",")) + "</definedName>");
        }
    });
    return names.join("");
}

// The workbook's XML with the names for printing among its defined names
// (an empty list replaced, else a list put before the calculation's
// properties or at the workbook's end).
export function withPrintNames(xml, sheets) {
    const names = printNames(sheets);
    if (names === "") {
        return xml;
    }
    const filled = xml.match(/<definedNames>([\s\S]*?)<\/definedNames>/);
    if (filled !== null) {
        return xml.replace(filled[0], `<definedNames>${filled[1]}${names}</definedNames>`);
    }
    if (/<definedNames\s*\/>/.test(xml)) {
        return xml.replace(/<definedNames\s*\/>/, `<definedNames>${names}</definedNames>`);
    }
    const at = xml.search(/<calcPr[\s/>]/);
    const list = `<definedNames>${names}</definedNames>`;
    return at >= 0 ? xml.slice(0, at) + list + xml.slice(at) : xml.replace("</workbook>", list + "</workbook>");
}

// A sheet's XML asked to fit its pages: the sheet's properties say so, first
// in the sheet as the format requires.
export function withFitToPage(xml, print) {
    if (!print || /<pageSetUpPr\b/.test(xml)) {
        return xml;
    }
    const open = xml.match(/<worksheet\b[^>]*>/);
    if (open === null) {
        return xml;
    }
    const existing = xml.match(/<sheetPr\b[^>]*\/>/);
    if (existing !== null) {
        return xml.replace(existing[0], existing[0].replace(/\s*\/>$/, "><pageSetUpPr fitToPage=\"1\"/></sheetPr>"));
    }
    if (/<sheetPr\b[^>]*>/.test(xml)) {
        return xml.replace(/<sheetPr\b[^>]*>/, (tag) => tag + "<pageSetUpPr fitToPage=\"1\"/>");
    }
    return xml.replace(open[0], open[0] + "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
}

// write-excel-file's feature that writes the print settings in.
export const printFeature = {
    files: {
        transform: {
            "xl/workbook.xml": {
                transform: (xml, sheetsOptions) => withPrintNames(xml, sheetsOptions || []),
            },
            "xl/worksheets/sheet{id}.xml": {
                transform: (xml, options) => withFitToPage(xml, options && options.print),
                transformElementAttributes: (tagName, attributes, index, options) => {
                    const print = options && options.print;
                    return tagName === "pageSetup" && print
                        ? { ...attributes, fitToWidth: print.across, fitToHeight: print.down }
                        : attributes;
                },
            },
        },
    },
};
