// The calculator's refusals in the page's words, beside their fields.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeFields } from "../../../web/page/fields.mjs";
import { describeRefusal, refusalsByField, spreadFault, inPageWords, roundedForMessage, settingWords } from "../../../web/page/messages.mjs";
import { DESCRIBED } from "./description.mjs";

const fields = describeFields(DESCRIBED);

test("memory: what the clinic needs against what the page may use", () => {
    assert.equal(describeRefusal("", "36000000000", "2147483648"),
                 "Too large for this browser: this clinic's tables need 36.0 GB of memory, and the page may use " +
                 "2.1 GB. Fewer sessions or fewer vials in stock make them smaller.");
    assert.match(describeRefusal("", "more than 2^64", "2147483648"), /need far more of memory/);
    const { errors } = refusalsByField(fields, 0, "vialpolicy: not enough memory for this run in the browser", "", "",
                                       { kind: "memory" });
    assert.deepEqual(Object.keys(errors), ["sessions", "vials"]);
});

test("an argument's refusal goes beside that argument", () => {
    const message = "vialpolicy: argument 2 (total demand) is read as 400; accepted: 0 to sessions x slots = 320 " +
                    "(more demand than the slots can hold: at most one patient per slot)";
    const fault = { kind: "argument", position: 2, options: [], session: 0, openingSlot: false, value: "400",
                    accepted: "0 to sessions x slots = 320 (more demand than the slots can hold: at most one patient per slot)" };
    const { errors } = refusalsByField(fields, 2, message, "", "", fault);
    assert.deepEqual(errors, { demand: "This value cannot be computed; possible: 0 to sessions × slots = 320 " +
                                       "(more demand than the slots can hold: at most one patient per slot)." });
});

test("options that take a session past one patient a slot, in the page's words", () => {
    const ratio = "vialpolicy: --demand-ratio takes the later slot probability of session 20 to 1.1611030478955007; " +
                  "accepted: 0 to 1 in every session (at most one patient per slot)";
    const spread = (options, session, openingSlot, value) => ({ kind: "options", position: 0, options, session,
                                                                 openingSlot, value, accepted: "0 to 1 in every session (at most one patient per slot)" });
    const { errors } = refusalsByField(fields, 0, ratio, "", "", spread(["--demand-ratio"], 20, false, "1.1611030478955007"));
    assert.deepEqual(Object.keys(errors), ["demand_ratio"]);
    assert.equal(errors.demand_ratio, "With this growth from one session to the next, session 20 would expect 1.16 " +
                 "patients in each later slot, but a slot holds one patient at most: spread the patients more " +
                 "evenly over the sessions and their slots, or give each session more slots.");
    const both = "vialpolicy: --opening-weight and --session-demand takes the opening slot probability of session 4 " +
                 "to 1.0000000000000002; accepted: 0 to 1 in every session (at most one patient per slot)";
    const two = refusalsByField(fields, 0, both, "", "",
                                spread(["--opening-weight", "--session-demand"], 4, true, "1.0000000000000002")).errors;
    assert.deepEqual(Object.keys(two).sort(), ["opening_weight", "session_demand"]);
    assert.match(two.session_demand, /^With these busier opening slots and these market days, session 4 would expect more than one patient in each opening slot/);
    const nan = refusalsByField(fields, 0, "vialpolicy: --opening-weight takes the opening slot probability of " +
                                          "session 1 to -nan; accepted: 0 to 1", "", "",
                                spread(["--opening-weight"], 1, true, "-nan")).errors;
    assert.match(nan.opening_weight, /cannot be computed/);
    for (const message of [...Object.values(errors), ...Object.values(two), ...Object.values(nan)]) {
        assert.doesNotMatch(message, /--|vialpolicy|\d{5}|nan|probability/);
    }
});

test("the fault's fields decide, not the message's words", () => {
    const fault = { kind: "options", position: 0, options: ["--demand-ratio"], session: 3, openingSlot: false,
                    value: "1.5", accepted: "0 to 1 in every session" };
    const { errors } = refusalsByField(fields, 0, "worded otherwise", "", "", fault);
    assert.deepEqual(Object.keys(errors), ["demand_ratio"]);
    assert.match(errors.demand_ratio, /session 3 would expect 1.5 patients in each later slot/);
    // A message that reads like a memory refusal is not one without its kind.
    assert.deepEqual(refusalsByField(fields, 0, "not enough memory", "", "", { kind: "option" }).errors, {});
});

test("any other message: labels for option names, long numbers rounded", () => {
    assert.equal(inPageWords("vialpolicy: --return-probability is 0.30000000000000004 and 1.2345e+20", fields),
                 "“Returning caregivers” is 0.3 and 123000000000000000000");
    assert.equal(roundedForMessage("1.1611030478955007"), "1.16");
    assert.equal(roundedForMessage("-2e-10"), "0");
    assert.equal(roundedForMessage("inf"), null);
});

test("the options set, in the page's words", () => {
    const byName = Object.fromEntries(fields.map((field) => [field.name, field]));
    assert.equal(settingWords(byName.return_probability, "0.4"),
                 "returning caregivers: 40% of those turned away come back");
    assert.equal(settingWords(byName.demand_ratio, "1.05"), "each session 1.05 times as busy as the one before");
    assert.equal(settingWords(byName.session_demand, "3,1,1,1"), "market days: 3,1,1,1");
    assert.equal(settingWords(byName.session_demand, "3,1,1,1,3,1,1,1,3,1,1,1,3,1"),
                 "market days: 3,1,1,1,3,1,1,1,3,1,1,1,…");
    assert.equal(settingWords(byName.session_demand, "1,1,1,2,1,1,1,2", "1,1,1,2"),
                 "market days: 1,1,1,2 repeated over the 8 sessions");
    assert.equal(settingWords(byName.price_per_dose, "0.5"), "price of one dose: 0.5");
    assert.equal(settingWords(byName.keep_open, "3"), "opened vials kept for up to 3 later sessions");
    assert.equal(settingWords(byName.keep_open, "1"), "opened vials kept for up to 1 later session");
    assert.equal(settingWords(byName.queue_rule, "2"), "queue rule weight: 2");
});
