// What a planner may type into a field, and what the page makes of it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeFields } from "../../../web/page/fields.mjs";
import { readField } from "../../../web/page/numbers.mjs";
import { DESCRIBED } from "./description.mjs";

const field = Object.fromEntries(describeFields(DESCRIBED).map((f) => [f.name, f]));

// [field, typed, text given to the calculator] for texts read as a number.
const accepted = [
    ["vials", "20", "20"],
    ["vials", " 20 ", "20"],
    ["vials", "007", "7"],
    ["vials", "20.0", "20"],
    ["vials", "20,00", "20"],
    ["vials", "0", "0"],
    ["sessions", "2147483647", "2147483647"],
    ["demand", "97,5", "97.5"],
    ["demand", "97.5", "97.5"],
    ["demand", "150", "150"],
    ["demand", "0.0001", "0.0001"],
    ["demand", "1234.500", "1234.500"],
    ["return_probability", "0,4", "0.4"],
    ["return_probability", "1", "1"],
    ["return_probability", "", ""],
    ["price_per_dose", "0", "0"],
];

for (const [name, typed, text] of accepted) {
    test(`${name} “${typed}” is read as ${text === "" ? "not set" : text}`, () => {
        const read = readField(field[name], typed);
        assert.equal(read.error, undefined);
        assert.equal(read.text, text);
        assert.equal(read.value, text === "" ? null : Number(text));
    });
}

// [field, typed, a piece of the message] for texts refused.
const refused = [
    ["vials", "", /^Enter the number of vials in stock \(for example 20\)\.$/],
    ["vials", "20 vials", /without “vials”/],
    ["vials", "-5", /cannot be negative/],
    ["vials", "2.5", /must be a whole number/],
    ["vials", "1e3", /plain digits/],
    ["vials", "2147483648", /at most 2147483647/],
    ["vials", "1,000", /without separators between thousands, for example 1000/],
    ["vials", "1 000", /without separators/],
    ["demand", "1,500", /could mean 1500 or 1\.5/],
    ["demand", "1.500.000", /without separators/],
    ["demand", "40%", /not a percentage/],
    ["demand", "abc", /as a number in digits/],
    ["vial_size", "0", /at least 1/],
    ["return_probability", "1.5", /at most 1/],
    ["demand_ratio", "0", /above 0/],
    ["price_per_dose", "-1", /cannot be negative/],
];

for (const [name, typed, message] of refused) {
    test(`${name} “${typed}” is refused (${message})`, () => {
        const read = readField(field[name], typed);
        assert.match(read.error || "", message);
        assert.doesNotMatch(read.error, /--|vialpolicy/);
    });
}

test("a list of shares: each a plain number, at least one above 0", () => {
    assert.deepEqual(readField(field.session_demand, " 3, 1 ,1.5,0 "), { value: [3, 1, 1.5, 0], text: "3,1,1.5,0" });
    assert.match(readField(field.session_demand, "3,,1").error, /a number between every two commas/);
    assert.match(readField(field.session_demand, "3,x,1").error, /“x” is not a number/);
    assert.match(readField(field.session_demand, "3,-1").error, /“-1” is not a number/);
    assert.match(readField(field.session_demand, "0,0,0").error, /at least one session above 0/);
    assert.deepEqual(readField(field.session_demand, ""), { value: null, text: "" });
});
