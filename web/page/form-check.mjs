// The whole form read at once: every field, then the bounds between them.
import { readField } from "./numbers.mjs";
import { argumentNames, optionNames } from "./fields.mjs";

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
    const list = values.session_demand;
    if (list && has("sessions") && list.length !== values.sessions) {
        errors.session_demand = `One number for each of the ${values.sessions} sessions (${list.length} given).`;
    }
    if (list && values.demand_ratio !== null && values.demand_ratio !== undefined && values.demand_ratio !== 1) {
        errors.demand_ratio = "Leave this empty (or 1) when the patients of each session are given below: " +
                              "both say how the patients are spread over the sessions.";
    }
    if (Object.keys(errors).length > 0) {
        return { errors };
    }
    const options = optionNames(fields).filter((name) => texts[name] !== "")
        .map((name) => name + "=" + texts[name]).join("&");
    const optionTexts = Object.fromEntries(optionNames(fields).map((name) => [name, texts[name]]));
    return { values, texts: argumentNames(fields).map((name) => texts[name]), options, optionTexts,
             shownOptions: { ...optionTexts } };
}
