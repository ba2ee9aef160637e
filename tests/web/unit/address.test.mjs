// The page's address: a link that reproduces a run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { addressFaults, parseAddress, addressHash } from "../../../web/page/address.mjs";

const known = ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots", "session_demand"];

test("the names given, and those the page does not know", () => {
    assert.deepEqual(parseAddress("#sessions=20&demand=97.5&queue_length=3&session_demand=3%2C1", known),
                     { values: { sessions: "20", demand: "97.5", session_demand: "3,1" }, unknown: ["queue_length"],
                       repeated: {} });
    assert.deepEqual(parseAddress("", known), { values: {}, unknown: [], repeated: {} });
});

test("a run's address, read back", () => {
    const hash = addressHash({ sessions: "20", demand: "1 50" }, "session_demand=3,1", "price_per_dose_1=0.3");
    assert.equal(hash, "#sessions=20&demand=1%2050&session_demand=3,1&price_per_dose_1=0.3");
    assert.deepEqual(parseAddress(hash, [...known, "price_per_dose_1"]).values,
                     { sessions: "20", demand: "1 50", session_demand: "3,1", price_per_dose_1: "0.3" });
    assert.equal(addressHash({ sessions: "4" }, "", ""), "#sessions=4");
});

test("a name given twice is told with every text it was given, never one of them taken silently", () => {
    const read = parseAddress("#sessions=20&keep_open=3&keep_open=0&queue=1&queue=2", [...known, "keep_open"]);
    assert.deepEqual(read.repeated, { keep_open: ["3", "0"] });
    assert.deepEqual(read.unknown, ["queue"]);
    assert.equal(addressFaults({ repeated: Object.entries(read.repeated) }),
                 "The page's address gives keep_open 2 times (3, 0); nothing was computed.");
});

test("what keeps an address from running, in one sentence of the page's words", () => {
    assert.equal(addressFaults({}), "");
    assert.equal(addressFaults({ missing: [["vial_size", "Doses in one vial"], ["slots", "Slots"]] }),
                 "The page's address leaves out vial_size (Doses in one vial) and slots (Slots); nothing was computed.");
    assert.equal(addressFaults({ unknown: ["a", "b", "c"], missing: [["slots", "Slots"]] }),
                 "The page's address names a, b and c, which this page does not know and leaves out slots (Slots); " +
                 "nothing was computed.");
});
