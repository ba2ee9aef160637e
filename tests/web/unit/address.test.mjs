// The page's address: a link that reproduces a run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { parseAddress, addressHash } from "../../../web/page/address.mjs";

const known = ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots", "session_demand"];

test("the names given, and those the page does not know", () => {
    assert.deepEqual(parseAddress("#sessions=20&demand=97.5&queue_length=3&session_demand=3%2C1", known),
                     { values: { sessions: "20", demand: "97.5", session_demand: "3,1" }, unknown: ["queue_length"] });
    assert.deepEqual(parseAddress("", known), { values: {}, unknown: [] });
});

test("a run's address, read back", () => {
    const hash = addressHash({ sessions: "20", demand: "1 50" }, "session_demand=3,1", "price_per_dose_1=0.3");
    assert.equal(hash, "#sessions=20&demand=1%2050&session_demand=3,1&price_per_dose_1=0.3");
    assert.deepEqual(parseAddress(hash, [...known, "price_per_dose_1"]).values,
                     { sessions: "20", demand: "1 50", session_demand: "3,1", price_per_dose_1: "0.3" });
    assert.equal(addressHash({ sessions: "4" }, "", ""), "#sessions=4");
});
