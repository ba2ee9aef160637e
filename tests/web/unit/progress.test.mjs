// The progress of a run in the page's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { progressWords, stepWords, sweepStepWords } from "../../../web/page/progress.mjs";

test("the console's line", () => {
    assert.deepEqual(progressWords("Calculating... 42%"), [42, "Computing the policies: 42%"]);
    assert.deepEqual(progressWords("Calculating..."), [0, "Computing the policies "]);
});

test("the report's steps and the vial sizes", () => {
    assert.equal(stepWords(2, 7), "Step 2 of 3, the report's 2,000 simulated runs of the sessions: 7%");
    assert.deepEqual(sweepStepWords(2, 6), [33, "Which vial size: 2 of 6 vial sizes done"]);
});
