// Figures rounded for reading.
import { test } from "node:test";
import assert from "node:assert/strict";
import { forReading, percentForReading, clinicName, secondsSince } from "../../../web/page/format.mjs";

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
    assert.equal(clinicName(["20", "97.5", "25", "5", "20", "3"]), "vialpolicy-20s-97.5p-25v-5d-20s-3o");
});

test("times in seconds", () => {
    assert.equal(secondsSince(1000, 1812.4), "0.81 s");
});
