// The whole form read at once: every field, then the bounds between them.
import { readField } from "./numbers.mjs";
import { argumentNames, optionNames } from "./fields.mjs";
import { expandPattern } from "./market-days.mjs";

// typed: the texts of `fields`, in their order. Returns {values, texts,
// options, optionTexts} (texts: the six arguments as the calculator takes
// them; options: "name=value&..." as the address and the calculator take
// them; optionTexts: {name: text}, "" for those not set) or {errors: {name:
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
    // Market days: one share for each session, or a shorter pattern that
    // repeats over them, which the calculator is given written out.
    const list = values.session_demand;
    const typedList = texts.session_demand;
    if (list && has("sessions") && list.length > values.sessions) {
        errors.session_demand = `More numbers (${list.length}) than sessions (${values.sessions}): one for each ` +
                                "session, or a shorter pattern that repeats over them.";
    } else if (list && has("sessions")) {
        const pieces = expandPattern(typedList.split(","), values.sessions);
        values.session_demand = pieces.map(Number);
        texts.session_demand = pieces.join(",");
    }
    if (list && values.demand_ratio !== null && values.demand_ratio !== undefined && values.demand_ratio !== 1) {
        errors.demand_ratio = "Leave this empty (or 1) when the patients of each session are given below: " +
                              "both say how the patients are spread over the sessions.";
    }
    if (Object.keys(errors).length > 0) {
        return { errors };
    }
    const query = (given) => optionNames(fields).filter((name) => given[name] !== "")
        .map((name) => name + "=" + given[name]).join("&");
    const optionTexts = Object.fromEntries(optionNames(fields).map((name) => [name, texts[name]]));
    const shownOptions = { ...optionTexts };
    if (list) {
        shownOptions.session_demand = typedList;
    }
    return { values, texts: argumentNames(fields).map((name) => texts[name]), options: query(optionTexts),
             addressOptions: query(shownOptions), optionTexts, shownOptions };
}
