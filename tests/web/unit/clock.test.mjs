// Clock times of the slots: slot c of N ends at start + c × length / N,
// rounded down to the minute.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readClockTime, readSessionHours, slotEndText, clockText, readClock, clockQuery } from "../../../web/page/clock.mjs";

const hours = (typed) => readSessionHours(typed).hours;

test("slot ends, worked by hand", () => {
    // 8 hours of 16 slots: 30 minutes each; slot 9 ends 4 h 30 after 08:00
    assert.equal(slotEndText(480, hours("8"), 9, 16), "12:30");
    assert.equal(slotEndText(480, hours("8"), 16, 16), "16:00");
    assert.equal(slotEndText(480, hours("8"), 0, 16), "08:00");
    // 96 slots of 5 minutes: slot 54 ends 270 minutes in
    assert.equal(slotEndText(480, hours("8"), 54, 96), "12:30");
    // 7.5 hours of 7 slots: slot 3 ends 3 × 450 / 7 = 192 6/7 minutes in, 11:12 rounded down
    assert.equal(slotEndText(480, hours("7,5"), 3, 7), "11:12");
    // 18 minutes of 3 slots: the last ends at 08:18 exactly (0.3 × 60 in
    // floating point falls just short of 18)
    assert.equal(slotEndText(480, hours("0.3"), 3, 3), "08:18");
    // a night session runs past midnight
    assert.equal(slotEndText(22 * 60, hours("4"), 4, 4), "02:00");
});

test("start times on the 24-hour clock", () => {
    assert.deepEqual(readClockTime("08:00"), { minutes: 480, text: "08:00" });
    assert.deepEqual(readClockTime(" 8:05 "), { minutes: 485, text: "08:05" });
    assert.deepEqual(readClockTime("8"), { minutes: 480, text: "08:00" });
    assert.deepEqual(readClockTime("13.30"), { minutes: 810, text: "13:30" });
    for (const wrong of ["", "24:00", "8:60", "8am", "8:5", "-1"]) {
        assert.ok(readClockTime(wrong).error, wrong);
    }
    assert.equal(clockText(1439), "23:59");
});

test("session lengths in hours, above 0 and at most 24", () => {
    assert.equal(readSessionHours("8").text, "8");
    assert.equal(readSessionHours("7,5").text, "7.5");
    assert.equal(readSessionHours("24").text, "24");
    for (const wrong of ["", "0", "0.0", "24.5", "25", "8h", "-2", "1e1"]) {
        assert.ok(readSessionHours(wrong).error, wrong);
    }
    assert.match(readSessionHours("1.500").error, /could mean 1500 or 1\.5/);
});

test("the start and the length: both or neither", () => {
    assert.deepEqual(readClock("", " "), { clock: null });
    const both = readClock("8:00", "7,5");
    assert.equal(both.clock.start, 480);
    assert.equal(both.clock.startText, "08:00");
    assert.equal(both.clock.hoursText, "7.5");
    assert.equal(clockQuery(both.clock), "session_start=08:00&session_hours=7.5");
    assert.equal(clockQuery(null), "");
    assert.deepEqual(Object.keys(readClock("08:00", "").errors), ["session_hours"]);
    assert.deepEqual(Object.keys(readClock("", "8").errors), ["session_start"]);
    assert.deepEqual(Object.keys(readClock("25:00", "0").errors), ["session_start", "session_hours"]);
});
