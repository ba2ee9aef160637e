// The sessions an opened vial may be kept for (the calculator's K) from the
// days between sessions and the days an opened vial may be kept. A vial
// opened on day 0 and kept for D days is used up to day D - 1: a session
// exactly D days after the opening does not count. With 28 days, a vial is
// used up to day 27, and with a session every S days K = floor(27 / S).
// Nothing here touches the page.
import { readField } from "./numbers.mjs";

export const DAYS_KEPT = 28;

// The helper's two inputs, read as the form's whole-number fields are.
export const DAYS_BETWEEN_FIELD = { name: "keep_days_between", label: "Days between sessions", kind: "whole",
                                    min: 1, max: 2147483647, example: "7",
                                    what: "the days from one session to the next" };
export const DAYS_KEPT_FIELD = { name: "keep_days_kept", label: "Days an opened vial may be kept", kind: "whole",
                                 min: 1, max: 2147483647, example: String(DAYS_KEPT),
                                 what: "the days an opened vial may be kept" };

// K: the later sessions, every daysBetween days, that fall before day
// daysKept (whole numbers, 1 or more).
export function sessionsKept(daysBetween, daysKept = DAYS_KEPT) {
    return Math.floor((daysKept - 1) / daysBetween);
}

// The days after the opening of the later sessions a vial serves: "7, 14
// and 21", or "3, 6, … 27" for more than three. Only the days named are
// worked out, so that K in the billions answers at once.
export function servedDays(daysBetween, k) {
    const day = (i) => String(i * daysBetween);
    if (k > 3) {
        return `${day(1)}, ${day(2)}, … ${day(k)}`;
    }
    const days = Array.from({ length: Math.max(0, k) }, (_, i) => day(i + 1));
    return days.length < 2 ? days.join("") : days.slice(0, -1).join(", ") + " and " + days[k - 1];
}

// The helper's answer from the two texts typed: {k, words}, or {error} in
// a planner's words.
export function keepOpenAdvice(betweenText, keptText) {
    const between = readField(DAYS_BETWEEN_FIELD, betweenText);
    if (between.error) {
        return { error: between.error };
    }
    const kept = readField(DAYS_KEPT_FIELD, keptText.trim() === "" ? String(DAYS_KEPT) : keptText);
    if (kept.error) {
        return { error: kept.error };
    }
    const [s, d] = [between.value, kept.value];
    const k = sessionsKept(s, d);
    const every = s === 1 ? "every day" : `every ${s} days`;
    const lastDay = d - 1;
    if (k === 0) {
        return { k, words: `With a session ${every}, no later session falls before day ${d}: a vial opened on ` +
                           `day 0 is used up to day ${lastDay}, so K = 0 (leave the field empty).` };
    }
    return { k, words: `With a session ${every}, a vial opened on day 0 is used up to day ${lastDay} and serves ` +
                       `the sessions on day${k === 1 ? "" : "s"} ${servedDays(s, k)} after its own: K = ${k}.` };
}
