// The helper beside "Deliveries": the pattern from a planner's words ("40
// vials every 4 sessions, the first before session 4"), with a button that
// writes it into the field.
import { $ } from "./dom.mjs";
import { fieldHelper } from "./field-helper.mjs";
import { DELIVERY_EVERY_FIELD, DELIVERY_FIRST_FIELD, DELIVERY_VIALS_FIELD, deliveryAdvice } from "./delivery-pattern.mjs";

export class DeliveryPatternView {
    constructor() {
        const helper = fieldHelper({
            prefix: "delivery",
            summary: "Write the pattern from how often the vials come",
            target: "deliveries",
            inputs: [
                { field: DELIVERY_VIALS_FIELD, unit: "vials" },
                { field: DELIVERY_EVERY_FIELD, unit: "sessions" },
                { field: DELIVERY_FIRST_FIELD, unit: "" },
            ],
            useText: "Use this pattern",
            update: () => this.update(),
            answer: () => this.pattern ?? "",
        });
        [this.vials, this.every, this.first] = helper.inputs;
        this.advice = helper.advice;
        this.use = helper.use;
        this.pattern = null;
    }

    update() {
        const typed = [this.vials, this.every].some((input) => input.value.trim() !== "");
        const sessionsText = $("sessions").value.trim();
        const sessions = /^\d+$/.test(sessionsText) && Number(sessionsText) >= 1 ? Number(sessionsText) : null;
        const advice = typed ? deliveryAdvice(this.vials.value, this.every.value, this.first.value, sessions) : null;
        this.pattern = advice && !advice.error ? advice.pattern : null;
        this.advice.textContent = advice === null ? "" : advice.error || advice.words;
        this.advice.className = advice && advice.error ? "refusal" : "keep-advice";
        this.use.hidden = this.pattern === null;
        this.use.dataset.value = this.pattern ?? "";
    }
}
