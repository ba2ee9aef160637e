// The progress of a run in the page's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { progressWords, stepWords, sweepStepWords, timeLeftWords } from "../../../web/page/progress.mjs";

test("the console's line", () => {
    assert.deepEqual(progressWords("Calculating... 42%"), [42, "Computing the policies: 42%"]);
    assert.deepEqual(progressWords("Calculating..."), [0, "Computing the policies "]);
});

test("the report's steps and the vial sizes", () => {
    assert.equal(stepWords(3, 7), "Step 3 of 4, the report's 2,000 simulated runs of the sessions: 7%");
    assert.equal(stepWords(1, 0, 4), "Step 1 of 4, the best simple rule for the answer: 0%");
    assert.equal(stepWords(2, 10, 4),
                 "Step 2 of 4, the report's clinic rules (every last opening slot and minimum use compared): 10%");
    // with opened vials kept, the same clinic with them discarded comes first, its best rule after the run's own
    assert.deepEqual([1, 2, 3, 4, 5, 6].map((step) => stepWords(step, 50, 6)), [
        "Step 1 of 6, the same clinic with opened vials discarded at each session's end: 50%",
        "Step 2 of 6, the best simple rule for the answer: 50%",
        "Step 3 of 6, the best simple rule with opened vials discarded at each session's end: 50%",
        "Step 4 of 6, the report's clinic rules (every last opening slot and minimum use compared): 50%",
        "Step 5 of 6, the report's 2,000 simulated runs of the sessions: 50%",
        "Step 6 of 6, drawing the report: 50%"]);
    // The second of two sizes half done: three quarters of the whole.
    assert.deepEqual(sweepStepWords(1, [10, 20], 0, 50), [75, "Which vial size: 20-dose vials (2 of 2), the policies: 50%"]);
    assert.deepEqual(sweepStepWords(0, [10, 20], 0, 0), [0, "Which vial size: 10-dose vials (1 of 2), the policies: 0%"]);
    // With rules: the policies are a size's first third, the rule the other two thirds.
    assert.deepEqual(sweepStepWords(0, [10, 20], 0, 100, true)[0], 16);
    assert.deepEqual(sweepStepWords(0, [10, 20], 1, 60, true),
                     [36, "Which vial size: 10-dose vials (1 of 2), the best last opening slot: 60%"]);
    assert.deepEqual(sweepStepWords(2, [10, 20]), [100, "Which vial size: all 2 sizes done"]);
});

test("the time a step has left, at the pace so far", () => {
    // 25% in 10 s: 30 s more
    assert.equal(timeLeftWords(25, 10000), "about 30 s left");
    // 10% in 20 s: 180 s more
    assert.equal(timeLeftWords(10, 20000), "about 3 min left");
    // 1% in 60 s: 5940 s = 99 min
    assert.equal(timeLeftWords(1, 60000), "about 1 h 39 min left");
    assert.equal(timeLeftWords(90, 9000), "a few seconds left");
    // too little to go on, or done
    assert.equal(timeLeftWords(0, 60000), "");
    assert.equal(timeLeftWords(50, 500), "");
    assert.equal(timeLeftWords(100, 60000), "");
});
