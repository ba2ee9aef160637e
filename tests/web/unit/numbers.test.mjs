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
    ["demand", "0.500", "0.500"],
    ["demand", "0,500", "0.500"],
    ["demand", "12.5000", "12.5000"],
    ["demand", "12.50", "12.50"],
    ["return_probability", "0,4", "0.4"],
    ["return_probability", "1", "1"],
    ["return_probability", "", ""],
    ["price_per_dose", "0", "0"],
    ["keep_open", "3", "3"],
    ["keep_open", "0", "0"],
    ["keep_open", "", ""],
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
    ["vials", "1.000.000", /without separators between thousands, for example 1000000/],
    ["vials", "1 000", /without separators/],
    ["demand", "1,500", /^“1,500” could mean 1500 or 1\.5: write 1500, or 1\.5 with a point\.$/],
    ["demand", "1.500.000", /without separators/],
    ["demand", "1 500", /without separators/],
    ["demand", "1,500.5", /^Write the number without separators between thousands, with a point for decimals, for example 1500\.5\.$/],
    ["demand", "1.500,5", /without separators between thousands, with a point for decimals, for example 1500\.5\./],
    ["demand", "2 000,25", /for example 2000\.25\./],
    ["demand", "1,234,567.5", /for example 1234567\.5\./],
    ["demand", "40%", /not a percentage/],
    ["demand", "abc", /as a number in digits/],
    ["vial_size", "0", /at least 1/],
    ["return_probability", "1.5", /at most 1/],
    ["demand_ratio", "0", /above 0/],
    ["price_per_dose", "-1", /cannot be negative/],
    ["keep_open", "-1", /^Opened vials kept for later sessions cannot be negative\.$/],
    ["keep_open", "1.5", /^Opened vials kept for later sessions must be a whole number \(for example 3\)\.$/],
    ["keep_open", "x", /^Enter the number of later sessions an opened vial may still serve as a number in digits/],
];

for (const [name, typed, message] of refused) {
    test(`${name} “${typed}” is refused (${message})`, () => {
        const read = readField(field[name], typed);
        assert.match(read.error || "", message);
        assert.doesNotMatch(read.error, /--|vialpolicy/);
    });
}

// A point or a comma followed by exactly three digits is asked about in
// every field, never read as either meaning.
const ambiguous = [
    ["demand", "1.500", "1500", "1.5"],
    ["demand", "2,000", "2000", "2"],
    ["demand", "150.250", "150250", "150.25"],
    ["vials", "2.000", "2000", "2"],
    ["vials", "1,000", "1000", "1"],
    ["sessions", "1.500", "1500", "1.5"],
    ["return_probability", "1.000", "1000", "1"],
    ["price_per_dose", "7,125", "7125", "7.125"],
];

for (const [name, typed, thousands, decimal] of ambiguous) {
    test(`${name} “${typed}” is asked about: ${thousands} or ${decimal}`, () => {
        const read = readField(field[name], typed);
        assert.equal(read.value, undefined);
        assert.ok(read.error.startsWith(`“${typed}” could mean ${thousands} or ${decimal}: write ${thousands}, or ${decimal}`),
                  read.error);
        // "with a point" only where the decimal has one
        assert.equal(read.error.endsWith("with a point."), typed.includes(",") && decimal.includes("."), read.error);
    });
}

test("a list of shares: each a plain number, at least one above 0", () => {
    assert.deepEqual(readField(field.session_demand, " 3, 1 ,1.5,0 "), { value: [3, 1, 1.5, 0], text: "3,1,1.5,0" });
    assert.match(readField(field.session_demand, "3,,1").error, /a number between every two commas/);
    assert.match(readField(field.session_demand, "3,x,1").error, /“x” is not a number/);
    assert.match(readField(field.session_demand, "3,-1").error, /“-1” is not a number/);
    assert.match(readField(field.session_demand, "0,0,0").error, /at least one session above 0/);
    assert.deepEqual(readField(field.session_demand, ""), { value: null, text: "" });
    assert.match(readField(field.session_demand, "1,1.500,2").error, /^Market days: “1\.500” could mean 1500 or 1\.5/);
    assert.deepEqual(readField(field.session_demand, "0.250,1").value, [0.25, 1]);
});
