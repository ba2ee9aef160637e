// "Which vial size?": the sizes from the address, the prices worked out,
// the stock of each size.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readCompareSizes, compareSizesQuery, sizeAddressNames, sizePrice, stockPerSize, timesSize, perSize }
    from "../../../web/page/vial-sizes.mjs";

test("the sizes from the address: ascending, each once, only those offered", () => {
    assert.deepEqual(readCompareSizes("10,20"), { sizes: [10, 20] });
    assert.deepEqual(readCompareSizes("20, 1,20"), { sizes: [1, 20] });
    // A size not offered, or none: said in the address's terms, and only the
    // sizes offered among those named are left to tick.
    assert.deepEqual(readCompareSizes("10,12,x"), { sizes: [10], error: "The page's address compares 12, x-dose " +
        "vials, which are not among the sizes offered (1, 2, 5, 10, 20): tick the sizes to compare." });
    assert.deepEqual(readCompareSizes("5,3").sizes, [5]);
    assert.deepEqual(readCompareSizes(""), { sizes: [], error: "The page's address names no vial size to compare " +
        "(compare_sizes is empty): tick the sizes to compare." });
    assert.equal(compareSizesQuery(readCompareSizes("20,10").sizes), "compare_sizes=10,20");
    // Every field's name is one the address may give.
    assert.ok(["compare_sizes", "stock_doses", "size_rules", "price_per_vial_20", "stock_vials_1"]
        .every((name) => sizeAddressNames().includes(name)));
});

test("a price per dose or per vial, the other worked out in decimals", () => {
    for (const [size, perDose, perVial, expected] of [
        [20, "0.35", "", { perDose: "0.35", perVial: "7" }],       // 0.35 × 20
        [20, "", "7", { perDose: "0.35", perVial: "7" }],          // 7 / 20
        [10, "", "0.7", { perDose: "0.07", perVial: "0.7" }],       // not 0.06999... as doubles make it
        [7, "", "0.7", { perDose: "0.1", perVial: "0.7" }],
        [3, "", "1", { perDose: "0.33333333333333333", perVial: "1" }],  // 17 significant digits
        [5, "0.2", "1.00", { perDose: "0.2", perVial: "1" }],      // both given and agreeing
        [10, "", "", { perDose: "", perVial: "" }],
    ]) {
        assert.deepEqual(sizePrice(size, perDose, perVial), expected, `${size} ${perDose} ${perVial}`);
    }
    assert.match(sizePrice(20, "0.35", "7.5").error, /0.35 a dose makes 7 a vial of 20, not 7.5/);
    assert.equal(timesSize("12.5", 2), "25");
    assert.equal(perSize("0", 20), "0");
});

test("the stock of each size: the same doses in whole vials, rounded down, or vials given", () => {
    // 3,000 doses: 300 vials of 10, 150 of 20; 3,005 leave 5 over in both.
    assert.deepEqual(stockPerSize([10, 20], { doses: 3000 }),
                     [{ size: 10, vials: 300, doses: 3000, leftOver: 0 }, { size: 20, vials: 150, doses: 3000, leftOver: 0 }]);
    assert.deepEqual(stockPerSize([10, 20], { doses: 3005 }).map((s) => [s.vials, s.leftOver]), [[300, 5], [150, 5]]);
    assert.deepEqual(stockPerSize([20], { doses: 19 }), [{ size: 20, vials: 0, doses: 0, leftOver: 19 }]);
    assert.deepEqual(stockPerSize([1, 20], { vials: { 1: 40, 20: 3 } }),
                     [{ size: 1, vials: 40, doses: 40, leftOver: 0 }, { size: 20, vials: 3, doses: 60, leftOver: 0 }]);
});
