// How many vials to order: the smallest stock reaching a share of the patients.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { parseDecimal, reaches, firstSessionByStock, vialsForTarget, shareAsPercent } from "../../../web/page/vials-to-order.mjs";

test("decimal texts as the result files write them", () => {
    assert.deepEqual(parseDecimal("142.5"), { units: 1425n, scale: 1 });
    assert.deepEqual(parseDecimal("1.5e+06"), { units: 1500000n, scale: 0 });
    assert.deepEqual(parseDecimal("2.5e-05"), { units: 25n, scale: 6 });
    assert.deepEqual(parseDecimal("0"), { units: 0n, scale: 0 });
    assert.throws(() => parseDecimal("abc"));
    assert.throws(() => parseDecimal(""));
});

test("reaching a share of the patients, exactly", () => {
    const d = parseDecimal;
    // 95% of 150 is 142.5 exactly (in binary floating point 0.95 × 150 is not)
    assert.equal(reaches(d("142.5"), d("0.95"), d("150")), true);
    assert.equal(reaches(d("142.499"), d("0.95"), d("150")), false);
    assert.equal(reaches(d("1.425e+02"), d("0.95"), d("150")), true);
    // 0.1 × 3 is 0.3 exactly
    assert.equal(reaches(d("0.3"), d("0.1"), d("3")), true);
});

test("the first session's row, by stock from 0 vials up", () => {
    assert.deepEqual(firstSessionByStock("10,9.5,3,\n8,7,2,\n"), ["0", "3", "9.5", "10"]);
    // the always-open file holds the first session's row alone, without a line end
    assert.deepEqual(firstSessionByStock("10,9.5,3,"), ["0", "3", "9.5", "10"]);
    assert.deepEqual(firstSessionByStock(""), ["0"]);
});

test("the smallest stock whose vaccinations reach the target", () => {
    const byStock = ["0", "9.8", "19.1", "27.9", "28.5", "28.5"];
    // 95% of 30 = 28.5: 4 vials
    assert.equal(vialsForTarget(byStock, "0.95", "30"), 4);
    // 90% of 30 = 27: 3 vials
    assert.equal(vialsForTarget(byStock, "0.9", "30"), 3);
    assert.equal(vialsForTarget(byStock, "1", "30"), null);
    assert.equal(vialsForTarget(byStock, "0.5", "0"), 0);
});

test("the target share as a percentage, to the digit typed", () => {
    assert.equal(shareAsPercent("0.95"), "95%");
    assert.equal(shareAsPercent("0.955"), "95.5%");
    assert.equal(shareAsPercent("1"), "100%");
    assert.equal(shareAsPercent("0.5"), "50%");
    assert.equal(shareAsPercent("0.05"), "5%");
    assert.equal(shareAsPercent("0.0001"), "0.01%");
    assert.equal(shareAsPercent("0.950"), "95%");
});

// The cases the calculator's own test reads too (VialsToOrder_test): the
// page and the programs give one figure. Most rows are the first rows of
// real clinics' ExpectedVaccinations.CSV and GreedyExpectedVaccinations.CSV.
test("the cases shared with the calculator", () => {
    const text = readFileSync(new URL("./vials-to-order-cases.txt", import.meta.url), "utf8");
    const cases = text.split("\n").filter((line) => line !== "" && !line.startsWith("#"));
    assert.ok(cases.length >= 30);
    for (const line of cases) {
        const [share, demand, expected, row] = line.split(";");
        const found = vialsForTarget(row.split(","), share, demand);
        assert.equal(found === null ? "none" : String(found), expected, line.slice(0, 40));
    }
});
