// The form read whole: the bounds between fields, and what goes to the calculator.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeFields } from "../../../web/page/fields.mjs";
import { readForm } from "../../../web/page/form-check.mjs";
import { DESCRIBED } from "./description.mjs";

const fields = describeFields(DESCRIBED);
const example = { sessions: "20", demand: "150", vials: "20", vial_size: "10", slots: "16", opening_slots: "2" };
// The typed texts of every field, the example's unless given.
const typed = (given = {}) => fields.map((field) => given[field.name] ?? example[field.name] ?? "");
const errorsOf = (given) => Object.keys(readForm(fields, typed(given)).errors || {});

test("the example: the six texts, no options", () => {
    const read = readForm(fields, typed());
    assert.deepEqual(read.texts, ["20", "150", "20", "10", "16", "2"]);
    assert.deepEqual(read.arguments, example);
    assert.deepEqual(Object.keys(read.arguments), Object.keys(example));
    assert.equal(read.options, "");
    assert.equal(read.values.demand, 150);
    assert.equal(read.optionTexts.return_probability, "");
});

test("the options set, in the description's order, as the address takes them", () => {
    const read = readForm(fields, typed({ price_per_dose: "0,5", return_probability: "0.4", queue_rule: "2" }));
    assert.equal(read.options, "return_probability=0.4&price_per_dose=0.5&queue_rule=2");
});

// [typed, fields refused]
const cases = [
    [{ slots: "0" }, ["slots"]],
    [{ sessions: "0", slots: "0", demand: "0", opening_slots: "0" }, []],
    [{ opening_slots: "17" }, ["opening_slots"]],
    [{ opening_slots: "16" }, []],
    // 20 sessions of 16 slots hold 320 patients at most
    [{ demand: "320" }, []],
    [{ demand: "320.5" }, ["demand"]],
    [{ demand: "400", opening_slots: "17" }, ["demand", "opening_slots"]],
    [{ session_demand: "3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1" }, []],
    [{ session_demand: "3,1,1,1" }, []],
    [{ session_demand: "3,1,1" }, []],
    [{ session_demand: Array(21).fill("1").join(",") }, ["session_demand"]],
    [{ sessions: "0", demand: "0", session_demand: "1" }, ["session_demand"]],
    [{ session_demand: "3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1", demand_ratio: "1" }, []],
    [{ session_demand: "3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1,3,1,1,1", demand_ratio: "1.1" }, ["demand_ratio"]],
    [{ vials: "x", slots: "0" }, ["vials", "slots"]],
    // a bound is checked once the fields it reads are within their own
    [{ slots: "x", opening_slots: "17", demand: "400" }, ["slots"]],
    [{ sessions: "x", demand: "400", slots: "0" }, ["sessions", "opening_slots"]],
    [{ sessions: "3", demand: "30", session_demand: "1,1,1,2", demand_ratio: "1.1" }, ["session_demand", "demand_ratio"]],
    [{ session_demand: "1", demand_ratio: "x" }, ["demand_ratio"]],
    // an option the page has no words for, bounded by another
    [{ queue_rule: "2", opening_weight: "1.5" }, ["queue_rule"]],
    [{ queue_rule: "1.5", opening_weight: "1.5" }, []],
    [{ queue_rule: "2" }, []],
    // deliveries: whole vials, at most one a session (a shorter pattern repeats); the fridge holds the stock
    [{ deliveries: "0,0,0,40" }, []],
    [{ deliveries: "0,0,0,0" }, []],
    [{ deliveries: Array(20).fill("1").join(",") }, []],
    [{ deliveries: Array(21).fill("1").join(",") }, ["deliveries"]],
    [{ deliveries: "1.5" }, ["deliveries"]],
    [{ deliveries: "-3" }, ["deliveries"]],
    [{ deliveries: "2,,3" }, ["deliveries"]],
    [{ storage_limit: "20" }, []],
    [{ storage_limit: "19" }, ["storage_limit"]],
    [{ storage_limit: "19", vials: "x" }, ["vials"]],
];

for (const [given, refused] of cases) {
    test(`${JSON.stringify(given)}: ${refused.length === 0 ? "accepted" : "refused in " + refused.join(", ")}`, () => {
        assert.deepEqual(errorsOf(given).sort(), [...refused].sort());
    });
}

test("deliveries in a planner's words, and given to the calculator as typed", () => {
    const refused = readForm(fields, typed({ deliveries: Array(21).fill("1").join(",") })).errors;
    assert.match(refused.deliveries, /^More deliveries \(21\) than sessions \(20\)/);
    assert.match(readForm(fields, typed({ storage_limit: "19" })).errors.storage_limit,
                 /^The fridge must hold at least the 20 vials/);
    const read = readForm(fields, typed({ deliveries: "0, 0,0,40", storage_limit: "60" }));
    assert.equal(read.options, "deliveries=0,0,0,40&storage_limit=60");
});

test("market days: a pattern repeated over the sessions, given to the calculator written out", () => {
    const read = readForm(fields, typed({ sessions: "10", session_demand: "1, 1,1,2" }));
    assert.equal(read.optionTexts.session_demand, "1,1,1,2,1,1,1,2,1,1");
    assert.deepEqual(read.values.session_demand, [1, 1, 1, 2, 1, 1, 1, 2, 1, 1]);
    assert.equal(read.options, "session_demand=1,1,1,2,1,1,1,2,1,1");
    // the address and the words keep the pattern as given
    assert.equal(read.addressOptions, "session_demand=1,1,1,2");
    assert.equal(read.shownOptions.session_demand, "1,1,1,2");
    // 52 weekly sessions: the same text as the list of 52 written by hand
    const year = readForm(fields, typed({ sessions: "52", demand: "2000", slots: "96", session_demand: "1,1,1,2" }));
    const byHand = readForm(fields, typed({ sessions: "52", demand: "2000", slots: "96",
                                            session_demand: Array(13).fill("1,1,1,2").join(",") }));
    assert.equal(year.options, byHand.options);
    assert.equal(byHand.addressOptions, byHand.options);
    // more numbers than sessions
    assert.match(readForm(fields, typed({ sessions: "3", session_demand: "1,1,1,2" })).errors.session_demand,
                 /^More numbers \(4\) than sessions \(3\)/);
});

test("the bound between fields is said in the clinic's numbers", () => {
    const read = readForm(fields, typed({ demand: "400" }));
    assert.equal(read.errors.demand, "At most 320 patients: 20 sessions of 16 slots, one patient a slot.");
    assert.deepEqual(readForm(fields, typed({ slots: "0", opening_slots: "0", demand: "0" })).errors,
                     { slots: "Each session needs at least 1 appointment slot." });
    assert.deepEqual(readForm(fields, typed({ opening_slots: "17" })).errors,
                     { opening_slots: "At most the 16 slots of a session." });
    assert.deepEqual(readForm(fields, typed({ sessions: "3", demand: "30", session_demand: "1,1,1,2" })).errors,
                     { session_demand: "More numbers (4) than sessions (3): one for each session, or a shorter " +
                                       "pattern that repeats over them." });
    // Both say how the patients are spread: the ratio is the field to empty.
    assert.deepEqual(readForm(fields, typed({ session_demand: "3,1,1,1", demand_ratio: "1.1" })).errors,
                     { demand_ratio: "Leave this empty (or 1) when the patients of each session are given below: " +
                                     "both say how the patients are spread over the sessions." });
});

test("a bound the page has no words for is told in the fields' own", () => {
    assert.deepEqual(readForm(fields, typed({ queue_rule: "2", opening_weight: "1.5" })).errors,
                     { queue_rule: "Queue rule weight: at most 1.5 (how many times as likely an opening slot is " +
                                   "to hold a patient as a later slot)." });
});
