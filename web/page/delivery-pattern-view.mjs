// The helper beside "Deliveries": the pattern from a planner's words ("40
// vials every 4 sessions, the first before session 4"), with a button that
// writes it into the field. Its inputs are the page's own: neither the
// address nor the calculator sees them.
import { $ } from "./dom.mjs";
import { DELIVERY_EVERY_FIELD, DELIVERY_FIRST_FIELD, DELIVERY_VIALS_FIELD, deliveryAdvice } from "./delivery-pattern.mjs";

export class DeliveryPatternView {
    constructor() {
        const box = document.createElement("details");
        box.id = "delivery-helper";
        box.className = "keep-helper";
        const summary = document.createElement("summary");
        summary.textContent = "Write the pattern from how often the vials come";
        const inputs = document.createElement("div");
        inputs.className = "keep-inputs";
        const input = (field, unitText) => {
            const wrap = document.createElement("div");
            const label = document.createElement("label");
            label.htmlFor = field.name;
            label.textContent = field.label;
            const typed = document.createElement("input");
            Object.assign(typed, { id: field.name, type: "text", value: "", autocomplete: "off" });
            typed.inputMode = "numeric";
            typed.setAttribute("aria-describedby", "delivery-advice");
            const unit = document.createElement("span");
            unit.className = "unit";
            unit.textContent = unitText;
            unit.setAttribute("aria-hidden", "true");
            const line = document.createElement("div");
            line.className = "input-line";
            line.append(typed, unit);
            wrap.append(label, line);
            inputs.append(wrap);
            return typed;
        };
        this.vials = input(DELIVERY_VIALS_FIELD, "vials");
        this.every = input(DELIVERY_EVERY_FIELD, "sessions");
        this.first = input(DELIVERY_FIRST_FIELD, "");
        this.advice = document.createElement("p");
        this.advice.id = "delivery-advice";
        this.advice.setAttribute("aria-live", "polite");
        this.use = document.createElement("button");
        this.use.type = "button";
        this.use.id = "delivery-use";
        this.use.hidden = true;
        this.use.textContent = "Use this pattern";
        box.append(summary, inputs, this.advice, this.use);
        $("deliveries").closest(".field").after(box);
        // Typing here changes nothing of the clinic: the results do not go
        // out of date, and Enter does not run the form.
        box.addEventListener("input", (event) => {
            event.stopPropagation();
            this.update();
        });
        box.addEventListener("keydown", (event) => {
            if (event.key === "Enter" && event.target.tagName === "INPUT") {
                event.preventDefault();
            }
        });
        this.use.addEventListener("click", () => {
            const field = $("deliveries");
            field.value = this.pattern ?? "";
            field.dispatchEvent(new Event("input", { bubbles: true }));
            field.focus();
        });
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
