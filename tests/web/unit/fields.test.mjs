// The form's fields as made from the calculator's description.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeFields, argumentNames, optionNames, LARGEST_WHOLE } from "../../../web/page/fields.mjs";
import { DESCRIBED } from "./description.mjs";

const fields = describeFields(DESCRIBED);
const byName = Object.fromEntries(fields.map((field) => [field.name, field]));

test("the arguments in the calculator's order, then the options", () => {
    assert.deepEqual(argumentNames(fields), ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots"]);
    assert.deepEqual(optionNames(fields), ["return_probability", "demand_ratio", "opening_weight", "session_demand",
                                           "keep_open", "deliveries", "storage_limit", "price_per_dose",
                                           "queue_rule"]);
});

test("kinds, bounds and the 32-bit limit of whole numbers", () => {
    assert.equal(byName.sessions.kind, "whole");
    assert.equal(byName.sessions.max, 2147483647);
    assert.equal(LARGEST_WHOLE, 2 ** 31 - 1);
    assert.equal(byName.demand.kind, "decimal");
    assert.equal(byName.demand.max, Infinity);
    assert.equal(byName.session_demand.kind, "list");
    assert.equal(byName.deliveries.kind, "wholeList");
    assert.equal(byName.deliveries.label, "Deliveries");
    assert.equal(byName.storage_limit.label, "The fridge holds at most");
    assert.equal(byName.return_probability.max, 1);
    assert.equal(byName.demand_ratio.above, true);
    assert.equal(byName.vial_size.min, 1);
});

test("a planner's words where the page has them, the calculator's own otherwise", () => {
    assert.equal(byName.vials.label, "Vials in stock at the start");
    assert.equal(byName.queue_rule.label, "Queue rule weight");
    assert.equal(byName.queue_rule.what, "queue rule weight");
    assert.equal(byName.queue_rule.example, "1");
    assert.equal(byName.queue_rule.help, "a later option (above 0, default 1)");
    assert.equal(byName.queue_rule.option, true);
    // Kept vials: for which vaccines, and what an empty field means.
    assert.equal(byName.keep_open.label, "Opened vials kept for later sessions");
    assert.equal(byName.keep_open.kind, "whole");
    assert.match(byName.keep_open.help, /pentavalent, hepatitis B, polio, tetanus/);
    assert.match(byName.keep_open.help, /never for measles, BCG or yellow fever: leave empty for those/);
    assert.match(byName.keep_open.help, /empty: opened vials are discarded at each session's end$/);
});
