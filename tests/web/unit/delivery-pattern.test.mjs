// The deliveries field's pattern from a planner's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliveryAdvice, deliveryPattern, stockColumns } from "../../../web/page/delivery-pattern.mjs";

test("the pattern puts the vials at the first delivery's session of each interval", () => {
    assert.equal(deliveryPattern(40, 4, 4), "0,0,0,40");
    assert.equal(deliveryPattern(40, 4, 1), "40,0,0,0");
    assert.equal(deliveryPattern(12, 3, 2), "0,12,0");
    assert.equal(deliveryPattern(5, 1, 1), "5");
    // the same from the texts a planner types, the first before session 1 when left empty
    assert.equal(deliveryAdvice("40", "4", "4").pattern, "0,0,0,40");
    assert.equal(deliveryAdvice("16", "4", "").pattern, "16,0,0,0");
});

test("the answer in words, and what is refused", () => {
    assert.equal(deliveryAdvice("40", "4", "4", 52).words,
                 "40 vials every 4 sessions, before sessions 4, 8, 12, …: the deliveries read 0,0,0,40.");
    assert.equal(deliveryAdvice("40", "4", "4", 10).words,
                 "40 vials every 4 sessions, before sessions 4, 8: the deliveries read 0,0,0,40.");
    assert.equal(deliveryAdvice("1", "1", "1").words, "1 vial before every session: the deliveries read 1.");
    assert.equal(deliveryAdvice("30", "6", "2", 7).words,
                 "30 vials every 6 sessions, before session 2: the deliveries read 0,30,0,0,0,0.");
    assert.equal(deliveryAdvice("40", "4", "5").error,
                 "The first delivery comes before session 4 at the latest, one interval in: the pattern repeats " +
                 "whole from the first session.");
    assert.match(deliveryAdvice("40", "13", "1", 12).error, /^A delivery every 13 sessions is more than the 12 /);
    assert.match(deliveryAdvice("", "4", "1").error, /^Enter the vials each delivery brings/);
    assert.match(deliveryAdvice("4.5", "4", "1").error, /whole/);
    assert.match(deliveryAdvice("40", "-4", "1").error, /cannot be negative/);
});

test("the stocks a run's tables hold: the fridge's limit, or every vial delivered", () => {
    assert.equal(stockColumns(2, 12, "0,0,0,4"), 14);
    assert.equal(stockColumns(2, 13, "0,0,0,4", ""), 14);
    assert.equal(stockColumns(2, 11, "4,0,0"), 2 + 16);  // before sessions 1, 4, 7, 10
    assert.equal(stockColumns(5, 12, "0,0,0,4", "9"), 9);
    assert.equal(stockColumns(5, 12), 5);
    assert.equal(stockColumns(5, 12, "", "8"), 8);
});
