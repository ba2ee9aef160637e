// The helper beside "Opened vials kept for later sessions": the sessions a
// kept vial may still serve, worked out from the days between sessions and
// the days an opened vial may be kept, with a button that puts the answer
// into the field.
import { fieldHelper } from "./field-helper.mjs";
import { DAYS_BETWEEN_FIELD, DAYS_KEPT, DAYS_KEPT_FIELD, keepOpenAdvice } from "./keep-open.mjs";

export class KeepOpenView {
    constructor() {
        const rule = document.createElement("p");
        rule.className = "hint";
        rule.textContent = `A vial opened on day 0 and kept ${DAYS_KEPT} days is used up to day ${DAYS_KEPT - 1}: ` +
            `a session exactly ${DAYS_KEPT} days after the opening does not count. Where your guidance lets the ` +
            `vial be used on day ${DAYS_KEPT} too, write ${DAYS_KEPT + 1} days. With uneven gaps between ` +
            "sessions, work it out from each session and take the smallest answer.";
        const helper = fieldHelper({
            prefix: "keep-open",
            summary: "Work out the sessions from the days between them",
            target: "keep_open",
            inputs: [{ field: DAYS_BETWEEN_FIELD, unit: "days" }, { field: DAYS_KEPT_FIELD, value: String(DAYS_KEPT), unit: "days" }],
            notes: [rule],
            update: () => this.update(),
            answer: () => (this.k >= 1 ? String(this.k) : ""),
        });
        [this.between, this.kept] = helper.inputs;
        this.advice = helper.advice;
        this.use = helper.use;
        this.k = null;
    }

    update() {
        const advice = this.between.value.trim() === "" ? null : keepOpenAdvice(this.between.value, this.kept.value);
        this.k = advice && !advice.error ? advice.k : null;
        this.advice.textContent = advice === null ? "" : advice.error || advice.words;
        this.advice.className = advice && advice.error ? "refusal" : "keep-advice";
        this.use.hidden = this.k === null;
        this.use.textContent = this.k === null ? "" : this.k >= 1 ? `Use ${this.k} session${this.k === 1 ? "" : "s"}` : "Leave the field empty";
        this.use.dataset.value = this.k === null ? "" : String(this.k);
    }
}
