// Clock times of the slots, when the planner gives the session's start and
// length: slot c of N ends at start + c × length / N, rounded down to the
// minute. The arithmetic is done in whole numbers, so that a slot that ends
// on a minute is never put a minute early by rounding.
import { ambiguousGrouping } from "./numbers.mjs";

// "8:00", "08:00" or "8" (24-hour clock): {minutes} since midnight, or {error}.
export function readClockTime(typed) {
    const text = typed.trim();
    const found = /^(\d{1,2})(?:[:.h](\d{2}))?$/.exec(text);
    if (text === "") {
        return { error: "Enter the time the session starts, for example 08:00." };
    }
    if (found === null) {
        return { error: `Write the start as hours and minutes on the 24-hour clock, for example 08:00 (not “${text}”).` };
    }
    const hours = Number(found[1]);
    const minutes = found[2] === undefined ? 0 : Number(found[2]);
    if (hours > 23 || minutes > 59) {
        return { error: `“${text}” is not a time of day: from 00:00 to 23:59.` };
    }
    return { minutes: hours * 60 + minutes, text: clockText(hours * 60 + minutes) };
}

// Hours as typed ("8", "7.5", "7,5"): {hours: {units, scale}, text} exact as
// units / 10^scale hours, or {error}. Above 0, at most 24.
export function readSessionHours(typed) {
    const text = typed.trim();
    if (text === "") {
        return { error: "Enter how many hours a session lasts, for example 8." };
    }
    const question = ambiguousGrouping(text);
    if (question !== null) {
        return { error: question };
    }
    const found = /^(\d+)(?:[.,](\d+))?$/.exec(text);
    if (found === null) {
        return { error: `Enter the hours as a number, for example 8 or 7.5 (not “${text}”).` };
    }
    const decimals = found[2] || "";
    const units = BigInt(found[1] + decimals);
    const scale = decimals.length;
    const ten = 10n ** BigInt(scale);
    if (units === 0n || units > 24n * ten) {
        return { error: "A session lasts more than 0 and at most 24 hours." };
    }
    return { hours: { units, scale }, text: scale === 0 ? found[1] : `${found[1]}.${decimals}` };
}

// Minutes since midnight as "08:30"; past midnight the clock starts again.
export function clockText(minutes) {
    const inDay = ((minutes % 1440) + 1440) % 1440;
    return `${String(Math.floor(inDay / 60)).padStart(2, "0")}:${String(inDay % 60).padStart(2, "0")}`;
}

// The minute slot c (0 to N) ends at: start + floor(c × hours × 60 / N).
export function slotEndMinutes(start, hours, c, slots) {
    const numerator = BigInt(c) * hours.units * 60n;
    const denominator = BigInt(slots) * 10n ** BigInt(hours.scale);
    return start + Number(numerator / denominator);
}

export function slotEndText(start, hours, c, slots) {
    return clockText(slotEndMinutes(start, hours, c, slots));
}

// The session's start and length as typed, both empty (no clock times: the
// page speaks of slot numbers) or both given: {clock: null}, {clock: {start,
// hours, startText, hoursText}}, or {errors: {session_start, session_hours}}.
export function readClock(startTyped, hoursTyped) {
    const startGiven = startTyped.trim() !== "";
    const hoursGiven = hoursTyped.trim() !== "";
    if (!startGiven && !hoursGiven) {
        return { clock: null };
    }
    const errors = {};
    const start = startGiven ? readClockTime(startTyped) : { error: "Give the time the sessions start too, for " +
                                                                     "clock times (or leave both empty)." };
    const hours = hoursGiven ? readSessionHours(hoursTyped) : { error: "Give how many hours a session lasts too, " +
                                                                       "for clock times (or leave both empty)." };
    if (start.error) {
        errors.session_start = start.error;
    }
    if (hours.error) {
        errors.session_hours = hours.error;
    }
    if (Object.keys(errors).length > 0) {
        return { errors };
    }
    return { clock: { start: start.minutes, hours: hours.hours, startText: start.text, hoursText: hours.text } };
}

// The clock's part of the page's address: "session_start=08:00&session_hours=8".
export function clockQuery(clock) {
    return clock === null ? "" : `session_start=${clock.startText}&session_hours=${clock.hoursText}`;
}
