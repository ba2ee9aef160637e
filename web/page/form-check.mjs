// The whole form read at once: every field, then the bounds between them.
import { readField } from "./numbers.mjs";
import { argumentNames, optionNames } from "./fields.mjs";
import { repeatedOver } from "./market-days.mjs";

// Words for a bound the page has no planner's words for, made from the
// fields' own: the field the bound refuses, and its message.
const PLAIN_WORDS = {
    atMost: (field, { bound }, other) => `${field.label}: at most ${bound} (${other.what}).`,
    atMostProduct: (field, { bound }, other, times) =>
        `${field.label}: at most ${bound} (${other.what} × ${times.what}).`,
    oneOrMoreWith: (field, bounds, other) => `${field.label}: at least 1 when ${other.what} is 1 or more.`,
    onePer: (field, { count, other: most }, other) => `${field.label}: ${count} numbers, more than ${other.what}, ` +
                                                      `${most}: one for each, or a shorter pattern that repeats.`,
    onlyWithDefault: (field, bounds, other) => `${other.label}: leave this empty (or ${other.default}) when ` +
                                               `${field.what} is given.`,
    atMostOnePer: (field, { count, other: most }, other) => `${field.label}: ${count} numbers, more than ` +
                                                            `${other.what}, ${most}: at most one for each.`,
    atLeast: (field, { bound }, other) => `${field.label}: at least ${bound} (${other.what}).`,
};

// A field's bound against others, when the values break it: {name, error}
// (the field refused: the other one, for an option that takes only its
// default beside this one), or null. values and texts are the fields' read
// values and texts by name; a list bounded by a count and shorter than it
// is written out there, repeated over the count (a pattern of market days).
function brokenBound(field, relation, byName, values, texts) {
    const other = byName[relation.other];
    const times = byName[relation.times];
    const value = values[field.name];
    // An option left empty, or bounded by one, is the calculator's to check
    // with its default; but an option that takes only its default beside
    // this one is empty when it does.
    if (value === null || (relation.kind !== "onlyWithDefault" &&
                           [other, times].some((bounding) => bounding && values[bounding.name] === null))) {
        return null;
    }
    const words = (bounds) => ({
        name: relation.kind === "onlyWithDefault" ? other.name : field.name,
        error: (field.bounds[relation.kind] ?? ((given) => PLAIN_WORDS[relation.kind](field, given, other, times)))(bounds),
    });
    switch (relation.kind) {
    case "atMost":
        return value > values[other.name] ? words({ bound: values[other.name] }) : null;
    case "atMostProduct": {
        const bound = values[other.name] * values[times.name];
        return value > bound ? words({ bound, other: values[other.name], times: values[times.name] }) : null;
    }
    case "oneOrMoreWith":
        return values[other.name] >= 1 && value < 1 ? words({}) : null;
    case "onePer": {
        const pieces = repeatedOver(texts[field.name].split(","), values[other.name]);
        if (pieces === null) {
            return words({ count: value.length, other: values[other.name] });
        }
        values[field.name] = pieces.map(Number);
        texts[field.name] = pieces.join(",");
        return null;
    }
    case "onlyWithDefault":
        return values[other.name] !== null && values[other.name] !== Number(other.default) ? words({}) : null;
    case "atMostOnePer":
        return value.length > values[other.name] ? words({ count: value.length, other: values[other.name] }) : null;
    case "atLeast":
        return value < values[other.name] ? words({ bound: values[other.name] }) : null;
    default:
        return null;
    }
}

// Every bound between fields, each checked once the fields it is bounded
// by are settled: read, and within their own bounds against others. Marks
// errors {name: message}.
function checkBounds(fields, values, texts, errors) {
    const byName = Object.fromEntries(fields.map((field) => [field.name, field]));
    const settled = new Set();
    const settle = (field) => {
        if (settled.has(field.name)) {
            return;
        }
        settled.add(field.name);
        for (const relation of field.relations) {
            const bounding = [relation.other, relation.times].filter((name) => name);
            bounding.filter((name) => name in byName).forEach((name) => settle(byName[name]));
            if (field.name in values && bounding.every((name) => name in values && !errors[name])) {
                const broken = brokenBound(field, relation, byName, values, texts);
                if (broken !== null) {
                    errors[broken.name] = broken.error;
                }
            }
        }
    };
    fields.forEach(settle);
}

// typed: the texts of `fields`, in their order. Returns {values, texts,
// arguments, options, optionTexts} (texts: the six arguments as the
// calculator takes them, in its order; arguments: the same by name;
// options: "name=value&..." as the address and the calculator take them;
// optionTexts: {name: text}, "" for those not set) or {errors: {name:
// message}}; nothing is computed until all are right.
export function readForm(fields, typed) {
    const errors = {};
    const values = {};
    const texts = {};
    fields.forEach((field, i) => {
        const read = readField(field, typed[i]);
        if (read.error) {
            errors[field.name] = read.error;
        } else {
            values[field.name] = read.value;
            texts[field.name] = read.text;
        }
    });
    // The texts as the planner gave them, before a pattern is written out.
    const shownOptions = Object.fromEntries(optionNames(fields).map((name) => [name, texts[name]]));
    checkBounds(fields, values, texts, errors);
    if (Object.keys(errors).length > 0) {
        return { errors };
    }
    const query = (given) => optionNames(fields).filter((name) => given[name] !== "")
        .map((name) => name + "=" + given[name]).join("&");
    const optionTexts = Object.fromEntries(optionNames(fields).map((name) => [name, texts[name]]));
    const names = argumentNames(fields);
    return { values, texts: names.map((name) => texts[name]),
             arguments: Object.fromEntries(names.map((name) => [name, texts[name]])), options: query(optionTexts),
             addressOptions: query(shownOptions), optionTexts, shownOptions };
}
