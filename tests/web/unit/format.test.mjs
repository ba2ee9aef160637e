// Figures rounded for reading.
import { test } from "node:test";
import assert from "node:assert/strict";
import { forReading, percentForReading, fixedForReading, clinicName, secondsSince } from "../../../web/page/format.mjs";

test("people and doses: whole above one, one decimal below", () => {
    const cases = [[148.4999, "148"], [148.5, "149"], [0, "0"], [1, "1"], [0.96, "1.0"], [0.25, "0.3"],
                   [0.05, "0.1"], [0.04, "0.04"], [0.004, "0.004"]];
    for (const [value, shown] of cases) {
        assert.equal(forReading(value), shown, String(value));
    }
});

test("shares as percentages", () => {
    const cases = [[0.2571, "26%"], [0.01, "1%"], [0.005, "0.5%"], [0, "0%"], [1, "100%"]];
    for (const [value, shown] of cases) {
        assert.equal(percentForReading(value), shown, String(value));
    }
});

test("the clinic in a file name", () => {
    assert.equal(clinicName({ sessions: "20", demand: "97.5", vials: "25", vial_size: "5", slots: "20",
                              opening_slots: "3" }), "vialpolicy-20s-97.5p-25v-5d-20s-3o");
});

test("times in seconds", () => {
    assert.equal(secondsSince(1000, 1812.4), "0.81 s");
});

test("rounding noise of a value that is 0 shows as 0, never negative, never an exponent", () => {
    for (const noise of [-2e-10, 2e-10, -9.9e-7, 0, -0]) {
        assert.equal(forReading(noise), "0", String(noise));
        assert.equal(percentForReading(noise), "0%", String(noise));
        assert.equal(fixedForReading(noise, 2), "0.00", String(noise));
    }
    // a millionth and more is a value
    assert.equal(forReading(1e-6), "0.000001");
    assert.equal(forReading(0.00002), "0.00002");
    // a small negative value that rounds to 0 loses its sign
    assert.equal(fixedForReading(-0.004, 2), "0.00");
    assert.equal(fixedForReading(-0.006, 2), "-0.01");
    assert.equal(fixedForReading(1.2149, 2), "1.21");
    assert.equal(forReading(-0.4), "-0.4");
});
