// Reading what is typed into one field, in a planner's words when it cannot
// be read. Nothing here touches the page.

// A point or a comma followed by exactly three digits, after one to three
// digits that are not a lone 0 ("1.500", "2,000"), is a separator between
// thousands in some countries and a decimal point in others: the page asks
// which is meant rather than guess. "0.500" can only be a decimal.
export function ambiguousGrouping(text) {
    const found = /^([1-9]\d{0,2})([.,])(\d{3})$/.exec(text);
    if (found === null) {
        return null;
    }
    const [, whole, mark, part] = found;
    const decimal = `${whole}.${part.replace(/0+$/, "")}`.replace(/\.$/, "");
    return `“${text}” could mean ${whole}${part} or ${decimal}: write ${whole}${part}, or ${decimal}` +
           (mark === "," && decimal.includes(".") ? " with a point." : ".");
}

// One typed text against its field: {value, text} with the number and the
// text given to the calculator, or {error} in a planner's words. A comma is
// read as a decimal point when nothing else is possible; "1,500" and "1.500"
// could be either, so they are asked about, and separators, units, signs
// and exponents are refused.
export function readField(field, typed) {
    const text = typed.trim();
    if (text === "" && field.option) {
        return { value: null, text: "" };
    }
    if (field.kind === "list") {
        return readList(field, text);
    }
    if (field.kind === "wholeList") {
        return readWholeList(field, text);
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
    const question = ambiguousGrouping(text);
    if (question !== null) {
        return { error: question };
    }
    if (/^\d{1,3}([ ,.'\u2019\u00a0\u202f]\d{3})+$/.test(text) && !/^0[.,]\d{3}$/.test(text)) {
        return { error: `Write the number without separators between thousands, for example ${text.replace(/\D/g, "")}.` };
    }
    // Separators between thousands before a decimal mark of the other kind
    // ("1,500.5", "1.500,5", "2 000,5"): the number is plain, and told so.
    const grouped = /^(\d{1,3}(?:([ ,.'\u2019\u00a0\u202f])\d{3})+)([.,])(\d+)$/.exec(text);
    if (grouped !== null && grouped[2] !== grouped[3]) {
        return { error: "Write the number without separators between thousands, with a point for decimals, for " +
                        `example ${grouped[1].replace(/\D/g, "")}.${grouped[4]}.` };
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

// A list of whole numbers separated by commas, each 0 or more and within
// 32 bits: {value: [numbers], text} or {error}.
export function readWholeList(field, text) {
    const pieces = text.split(",").map((piece) => piece.trim());
    for (const piece of pieces) {
        if (!/^\d+$/.test(piece) || Number(piece) > 2147483647) {
            return { error: piece === "" ? `${field.label}: a number between every two commas (for example ` +
                                           `${field.example}).`
                                         : `${field.label}: “${piece}” is not a whole number 0 or more in plain ` +
                                           `digits (for example ${field.example}).` };
        }
    }
    return { value: pieces.map(Number), text: pieces.join(",") };
}

// A list of numbers separated by commas, each 0 or more with a decimal
// point, at least one above 0: {value: [numbers], text} or {error}.
export function readList(field, text) {
    const pieces = text.split(",").map((piece) => piece.trim());
    const shares = [];
    for (const piece of pieces) {
        const question = ambiguousGrouping(piece);
        if (question !== null) {
            return { error: `${field.label}: ${question}` };
        }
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
