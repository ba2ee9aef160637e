// Market days as a pattern repeated over the sessions.
import { test } from "node:test";
import assert from "node:assert/strict";
import { expandPattern, patternWords, patientsBySession } from "../../../web/page/market-days.mjs";

test("a pattern written out for every session", () => {
    assert.deepEqual(expandPattern(["1", "1", "1", "2"], 10), ["1", "1", "1", "2", "1", "1", "1", "2", "1", "1"]);
    assert.deepEqual(expandPattern(["3"], 3), ["3", "3", "3"]);
    assert.equal(expandPattern(["1", "1", "1", "2"], 52).join(","), Array(13).fill("1,1,1,2").join(","));
    assert.deepEqual(expandPattern(["1", "2"], 0), []);
});

test("the pattern in words", () => {
    assert.equal(patternWords(4, 4), "");
    assert.equal(patternWords(4, 52), "the pattern of 4 sessions repeated 13 times over the 52 sessions");
    assert.equal(patternWords(4, 10), "the pattern of 4 sessions repeated 2 times, then its first 2 sessions over the 10 sessions");
    assert.equal(patternWords(4, 5), "the pattern of 4 sessions repeated once, then its first session over the 5 sessions");
});

test("the patients of each session, in proportion", () => {
    // 150 patients over shares 1, 1, 1, 2 (5 in all): 30, 30, 30, 60
    assert.deepEqual(patientsBySession(150, [1, 1, 1, 2]), [30, 30, 30, 60]);
    assert.deepEqual(patientsBySession(10, [0, 4]), [0, 10]);
});
