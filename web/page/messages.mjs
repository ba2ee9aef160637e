// The calculator's refusals, and the clinic's settings, in the page's words.
// The calculator words its messages for the command line (option names,
// numbers to the last digit); these functions turn them into what a planner
// typed into the page: the fields' labels and words, numbers rounded for
// reading.
import { percentForReading } from "./format.mjs";

// A number of a message rounded for reading: three significant digits at
// most, never an exponent.
export function roundedForMessage(text) {
    const value = Number(text);
    if (!Number.isFinite(value)) {
        return null;
    }
    if (Number.isInteger(value) && Math.abs(value) < 1e15) {
        return String(value);
    }
    const rounded = Number(value.toPrecision(3));
    return Math.abs(rounded) >= 1e-6 || rounded === 0 ? String(rounded).replace(/e.*$/, "") : "0";
}

// Option names ("--demand-ratio") replaced by their fields' labels, long
// numbers rounded, and the program's name taken away.
export function inPageWords(message, fields) {
    let line = message.trim().replace(/^[\w-]+: /, "");
    for (const field of fields) {
        line = line.split("--" + field.name.replace(/_/g, "-")).join(`“${field.label}”`);
    }
    return line.replace(/-?\d+\.\d{4,}(?:e[-+]?\d+)?|\d+e[-+]?\d+/g, (number) => roundedForMessage(number) ?? number);
}

// A refusal of a whole run: memory too small, or a value the calculator
// cannot compute. message: the calculator's message; needed and available:
// the memory the clinic needs and the page may use, in bytes ("" if the
// memory was not the reason); fault: the fault's fields as the module hands
// them ({kind, position, options, session, openingSlot, value, accepted}),
// which decide what is said, the message being only put in the page's words.
export function describeRefusal(message, needed, available, fields = [], fault = {}) {
    if (needed !== "") {
        const gigabytes = (bytes) => (Number(bytes) / 1e9).toFixed(1) + " GB";
        return `Too large for this browser: this clinic's tables need ${/^\d+$/.test(needed) ? gigabytes(needed) : "far more"} ` +
               `of memory, and the page may use ${gigabytes(available)}. Fewer sessions or ` +
               "fewer vials in stock make them smaller.";
    }
    if (fault.kind === "memory") {
        return "This clinic ran out of memory in this browser while it was computed. Fewer sessions or fewer " +
               "vials in stock make it smaller.";
    }
    return fault.accepted
        ? `This value cannot be computed; possible: ${inPageWords(fault.accepted, fields).replace(" x ", " × ")}.`
        : inPageWords(message, fields);
}

// The fault of options that take some session past one patient a slot
// (its options, session, slot and value, as the module hands them): the
// fields named, and the fault in the page's words; null for any other fault.
export function spreadFault(fault, fields) {
    if (!fault || fault.kind !== "options" || !(fault.session > 0) || !Array.isArray(fault.options)) {
        return null;
    }
    const named = fault.options.map((option) => fields.find((field) => "--" + field.name.replace(/_/g, "-") === option))
        .filter((field) => field !== undefined);
    if (named.length === 0) {
        return null;
    }
    const slot = fault.openingSlot ? "opening" : "later";
    const session = fault.session;
    const value = fault.value;
    const rounded = roundedForMessage(value);
    const words = named.map((field) => field.word).join(" and ");
    const expected = rounded === null || Number(value) < 0
        ? "a share of patients for its slots that cannot be computed"
        : `${rounded === "1" ? "more than one patient" : rounded + " patients"} in each ${slot} slot`;
    const text = `With ${words}, session ${session} would expect ${expected}, but a slot holds one patient at ` +
                 "most: spread the patients more evenly over the sessions and their slots, or give each " +
                 "session more slots.";
    return { names: named.map((field) => field.name), text: text.charAt(0).toUpperCase() + text.slice(1) };
}

// The messages of a refused run by field name, {errors: {name: message},
// words}: argument (1 to 6, or 0) names the argument at fault; options that
// take some session past one patient a slot get the message beside each of
// their fields; a shortage of memory goes beside the sessions and the vials.
// errors is empty when no field is at fault, and words then says why.
export function refusalsByField(fields, argument, message, needed, available, fault = {}) {
    const words = describeRefusal(message, needed, available, fields, fault);
    const argumentFields = fields.filter((field) => !field.option);
    const errors = {};
    const spread = spreadFault(fault, fields);
    if (argument >= 1 && argument <= argumentFields.length) {
        errors[argumentFields[argument - 1].name] = words;
    } else if (spread !== null) {
        for (const name of spread.names) {
            errors[name] = spread.text;
        }
    } else if (needed !== "" || fault.kind === "memory") {
        errors.sessions = words;
        errors.vials = words;
    }
    return { errors, words };
}

// An option's setting in the page's words: "returning caregivers: 40% of
// those turned away". text: the text given to the calculator; shown: how the
// planner gave it when that differs (a pattern of market days).
export function settingWords(field, text, shown = text) {
    switch (field.name) {
    case "return_probability":
        return `returning caregivers: ${percentForReading(Number(text))} of those turned away come back`;
    case "demand_ratio":
        return `each session ${text} times as busy as the one before`;
    case "opening_weight":
        return `an opening slot ${text} times as likely to hold a patient as a later one`;
    case "session_demand": {
        const shares = shown.split(",");
        const sessions = text.split(",").length;
        return `market days: ${shares.length > 12 ? shares.slice(0, 12).join(",") + ",…" : shown}` +
               (shares.length < sessions ? ` repeated over the ${sessions} sessions` : "");
    }
    case "keep_open":
        return `opened vials kept for up to ${text} later session${text === "1" ? "" : "s"}`;
    case "price_per_dose":
        return `price of one dose: ${text}`;
    default:
        return `${field.label.toLowerCase()}: ${text}`;
    }
}
