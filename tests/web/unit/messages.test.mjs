// The calculator's refusals in the page's words, beside their fields.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeFields } from "../../../web/page/fields.mjs";
import { describeRefusal, refusalsByField } from "../../../web/page/messages.mjs";
import { DESCRIBED } from "./description.mjs";

const fields = describeFields(DESCRIBED);

test("memory: what the clinic needs against what the page may use", () => {
    assert.equal(describeRefusal("", "36000000000", "2147483648"),
                 "Too large for this browser: this clinic's tables need 36.0 GB of memory, and the page may use " +
                 "2.1 GB. Fewer sessions or fewer vials in stock make them smaller.");
    assert.match(describeRefusal("", "more than 2^64", "2147483648"), /need far more of memory/);
    const { errors } = refusalsByField(fields, 0, "vialpolicy: not enough memory for this run in the browser", "", "");
    assert.deepEqual(Object.keys(errors), ["sessions", "vials"]);
});

test("an argument's refusal goes beside that argument", () => {
    const message = "vialpolicy: argument 2 (total demand) is read as 400; accepted: 0 to sessions x slots = 320 " +
                    "(more demand than the slots can hold: at most one patient per slot)";
    const { errors } = refusalsByField(fields, 2, message, "", "");
    assert.deepEqual(errors, { demand: "This value cannot be computed; possible: 0 to sessions × slots = 320 " +
                                       "(more demand than the slots can hold: at most one patient per slot)." });
});
