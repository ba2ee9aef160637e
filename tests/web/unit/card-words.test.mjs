// The card's headline in the page's answer: the report's words, case by case.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cardHeadline } from "../../../web/page/card-words.mjs";

const slot = (c) => `slot ${c}`;

test("one rule only where every cell gives it", () => {
    assert.equal(cardHeadline(0, 150, 96, null, slot),
                 "In every session, with any stock: open a new vial for every late patient.");
    assert.equal(cardHeadline(150, 150, 96, 40, slot),
                 "In every session, with any stock: stop opening new vials after slot 40.");
    // a single slot at the session's end never reads as a stop
    assert.equal(cardHeadline(150, 150, 96, 96, () => "14:00"),
                 "In every session, with any stock: open a new vial for every late patient.");
});

test("otherwise what the cells say, with the stock grouped as the report groups it", () => {
    assert.equal(cardHeadline(40, 150, 96, null, slot),
                 "With more than 40 vials left, open a new vial for every late patient in every session; with 40 or " +
                 "fewer, stop opening new vials after the slot the card gives for the session and the vials left.");
    assert.equal(cardHeadline(1, 3000, 96, null, slot).slice(0, 27), "With more than 1 vial left,");
    assert.ok(cardHeadline(1200, 3000, 96, null, slot).startsWith("With more than 1,200 vials left"));
    assert.equal(cardHeadline(150, 150, 96, null, slot),
                 "The last slot to open a new vial depends on the session and the vials left, as the card gives it.");
});
