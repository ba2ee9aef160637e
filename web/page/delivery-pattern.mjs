// The deliveries field's pattern from a planner's words: "40 vials every 4
// sessions, the first before session 4" is the pattern 0,0,0,40, which the
// calculator repeats over the horizon (before sessions 4, 8, 12, ...). A
// pattern repeats whole, so the first delivery comes within the first
// interval: before session 1 to session "every". Nothing here touches the page.
import { readField } from "./numbers.mjs";

// The helper's three inputs, read as the form's whole-number fields are.
export const DELIVERY_VIALS_FIELD = { name: "delivery_vials", label: "Vials each delivery", kind: "whole",
                                      min: 1, max: 2147483647, example: "40",
                                      what: "the vials each delivery brings" };
export const DELIVERY_EVERY_FIELD = { name: "delivery_every", label: "Every", kind: "whole",
                                      min: 1, max: 2147483647, example: "4",
                                      what: "the sessions from one delivery to the next" };
export const DELIVERY_FIRST_FIELD = { name: "delivery_first", label: "The first before session", kind: "whole",
                                      min: 1, max: 2147483647, example: "1",
                                      what: "the session the first delivery comes before" };

// The pattern's text: `every` entries, `vials` at place `first` (1 the
// first session), the others 0. Written whole, so only for the sessions a
// horizon can have; the caller checks `every` against them.
export function deliveryPattern(vials, every, first) {
    const entries = Array.from({ length: every }, (_, i) => (i + 1 === first ? String(vials) : "0"));
    return entries.join(",");
}

// The sessions the deliveries come before, in words: "4, 8, 12, …" (the
// first three, or fewer when the horizon has fewer).
function deliverySessions(every, first, sessions) {
    const named = [];
    for (let s = first; named.length < 3 && (sessions === null || s <= sessions); s += every) {
        named.push(String(s));
    }
    const more = sessions === null || first + 3 * every <= sessions;
    return named.length === 1 && !more ? named[0] : named.join(", ") + (more ? ", …" : "");
}

// The helper's answer from the texts typed and the sessions of the form
// (null when not yet read): {pattern, words}, or {error} in a planner's words.
export function deliveryAdvice(vialsText, everyText, firstText, sessions = null) {
    const read = [[DELIVERY_VIALS_FIELD, vialsText], [DELIVERY_EVERY_FIELD, everyText],
                  [DELIVERY_FIRST_FIELD, firstText.trim() === "" ? "1" : firstText]]
        .map(([field, text]) => readField(field, text));
    const fault = read.find((field) => field.error);
    if (fault) {
        return { error: fault.error };
    }
    const [vials, every, first] = read.map((field) => field.value);
    if (first > every) {
        return { error: `The first delivery comes before session ${every} at the latest, one interval in: the ` +
                        "pattern repeats whole from the first session." };
    }
    if (sessions !== null && every > sessions) {
        return { error: `A delivery every ${every} sessions is more than the ${sessions} sessions of the horizon: ` +
                        "give one delivery in the vials in stock, or fewer sessions between deliveries." };
    }
    const pattern = deliveryPattern(vials, every, first);
    const shown = pattern.length > 60 ? pattern.slice(0, 57) + "…" : pattern;
    if (every === 1) {
        return { pattern, words: `${vials} vial${vials === 1 ? "" : "s"} before every session: the deliveries ` +
                                 `read ${shown}.` };
    }
    const one = sessions !== null && first + every > sessions;
    return { pattern, words: `${vials} vial${vials === 1 ? "" : "s"} every ${every} sessions, before ` +
                             `session${one ? "" : "s"} ${deliverySessions(every, first, sessions)}: the ` +
                             `deliveries read ${shown}.` };
}

// The vial counts a run's tables hold, 1..C, from the form's texts: the
// storage limit when given, otherwise the vials in stock and every delivery
// of the pattern repeated over the sessions (the last repetition cut short),
// as the calculator counts them. A count beyond 2^53 is only roughly right,
// which is enough to tell that the tables are large.
export function stockColumns(vials, sessions, deliveriesText = "", storageLimitText = "") {
    if (String(storageLimitText).trim() !== "") {
        return Number(storageLimitText);
    }
    const pattern = String(deliveriesText).trim() === "" ? [] : String(deliveriesText).split(",").map(Number);
    if (pattern.length === 0) {
        return vials;
    }
    const sum = (entries) => entries.reduce((total, entry) => total + entry, 0);
    const whole = Math.floor(sessions / pattern.length);
    return vials + whole * sum(pattern) + sum(pattern.slice(0, sessions % pattern.length));
}
