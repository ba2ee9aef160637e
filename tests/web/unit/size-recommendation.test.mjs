// The answer of "Which vial size?" from the sweep's table.
import { test } from "node:test";
import assert from "node:assert/strict";
import { recommendSize } from "../../../web/page/size-recommendation.mjs";

const header = ["row", "vial_size", "optimal_vaccinations", "optimal_doses_wasted", "optimal_cost_per_vaccination"];
const unpriced = (rows) => [header.slice(0, 4), ...rows.map((row) => row.slice(0, 4))];

test("with prices: the lowest cost per vaccinated patient, and how many more or fewer it vaccinates", () => {
    const table = [header, ["1", "10", "2000", "51", "0.61"], ["2", "20", "1997", "402", "0.52"]];
    const found = recommendSize(table);
    assert.equal(found.size, 20);
    assert.equal(found.basis, "cost");
    assert.deepEqual(found.others.map((other) => [other.size, other.moreVaccinated]), [[10, -3]]);
    // The cheapest even when it is not the first or the last row.
    assert.equal(recommendSize([header, ["1", "1", "90", "0", "0.9"], ["2", "5", "95", "3", "0.4"],
                                ["3", "20", "99", "40", "0.5"]]).size, 5);
});

test("without prices: the most vaccinations, a tie (within rounding noise) to the fewer doses wasted", () => {
    // All sizes vaccinate everyone, up to noise: not the 1-dose vials for their
    // noise, but the fewest doses wasted.
    const everyone = [["1", "1", "1999.9999999998", "0"], ["2", "10", "2000", "51"],
                      ["3", "20", "2000.0000000003", "402"]];
    const found = recommendSize(unpriced(everyone));
    assert.equal(found.basis, "vaccinations");
    assert.equal(found.size, 1);
    const tenOrTwenty = recommendSize(unpriced(everyone.slice(1)));
    assert.equal(tenOrTwenty.size, 10);
    assert.ok(Math.abs(tenOrTwenty.others[0].moreVaccinated) < 1e-6);
    // More vaccinations win over fewer doses wasted.
    assert.equal(recommendSize(unpriced([["1", "10", "148", "52"], ["2", "20", "149", "60"]])).size, 20);
    // A size that vaccinates nobody is never recommended; none at all: null.
    assert.equal(recommendSize(unpriced([["1", "10", "0", "0"]])), null);
});
