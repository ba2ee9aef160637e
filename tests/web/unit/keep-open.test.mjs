// K, the later sessions an opened vial may serve, from the days between
// sessions and the days an opened vial may be kept.
import { test } from "node:test";
import assert from "node:assert/strict";
import { keepOpenAdvice, servedDays, sessionsKept } from "../../../web/page/keep-open.mjs";

// [days between sessions, days kept, K]: the README's table (a vial opened
// on day 0 used up to day 27), its sessions exactly on day 27 and day 28,
// and guidance that counts day 28 itself (29 days kept: floor(28 / S)).
const cases = [
    [7, 28, 3], [14, 28, 1], [3, 28, 9], [4, 28, 6], [28, 28, 0], [35, 28, 0],
    [9, 28, 3], [27, 28, 1], [1, 28, 27], [2, 28, 13],
    [7, 29, 4], [14, 29, 2], [28, 29, 1],
    [1, 1, 0], [6, 7, 1], [7, 7, 0],
];

test("K counts the later sessions before the day the vial may no longer be used", () => {
    for (const [between, kept, k] of cases) {
        assert.equal(sessionsKept(between, kept), k, `every ${between} days, kept ${kept} days`);
        // the same from the texts a planner types
        assert.equal(keepOpenAdvice(String(between), String(kept)).k, k, `typed: every ${between}, kept ${kept}`);
    }
    // kept 28 days unless said otherwise, also when the field is left empty
    assert.equal(sessionsKept(7), 3);
    assert.equal(keepOpenAdvice("7", "").k, 3);
});

test("the sessions served, and the answer in words", () => {
    assert.equal(servedDays(14, 1), "14");
    assert.equal(servedDays(7, 3), "7, 14 and 21");
    assert.equal(servedDays(3, 9), "3, 6, … 27");
    assert.equal(keepOpenAdvice("7", "28").words,
                 "With a session every 7 days, a vial opened on day 0 is used up to day 27 and serves the sessions " +
                 "on days 7, 14 and 21 after its own: K = 3.");
    assert.equal(keepOpenAdvice("28", "28").words,
                 "With a session every 28 days, no later session falls before day 28: a vial opened on day 0 is " +
                 "used up to day 27, so K = 0 (leave the field empty).");
    assert.match(keepOpenAdvice("14", "28").words, /serves the sessions on day 14 after its own: K = 1\.$/);
    assert.match(keepOpenAdvice("1", "28").words, /^With a session every day,/);
});

test("days that are not a whole number 1 or more are refused in words", () => {
    for (const [between, kept, message] of [
        ["", "28", /^Enter the days from one session to the next/],
        ["0", "28", /^Days between sessions: at least 1\.$/],
        ["1.5", "28", /^Days between sessions must be a whole number/],
        ["-7", "28", /^Days between sessions cannot be negative\.$/],
        ["a week", "28", /as a number in digits/],
        ["7", "0", /^Days an opened vial may be kept: at least 1\.$/],
        ["7", "x", /^Enter the days an opened vial may be kept as a number in digits/],
    ]) {
        const advice = keepOpenAdvice(between, kept);
        assert.equal(advice.k, undefined, `${between}, ${kept}`);
        assert.match(advice.error, message, `${between}, ${kept}`);
    }
});

test("the helper answers at once for the fields' largest days, naming only the days it shows", () => {
    const started = performance.now();
    const advice = keepOpenAdvice("1", "2147483647");
    assert.equal(advice.k, 2147483646);
    assert.match(advice.words, /serves the sessions on days 1, 2, … 2147483646 after its own: K = 2147483646\.$/);
    assert.equal(servedDays(3, 4), "3, 6, … 12");
    assert.equal(servedDays(1000000000, 2), "1000000000 and 2000000000");
    assert.ok(performance.now() - started < 100, `${performance.now() - started} ms`);
});
