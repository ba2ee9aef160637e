// The helper beside "Opened vials kept for later sessions": the sessions a
// kept vial may still serve, worked out from the days between sessions and
// the days an opened vial may be kept, with a button that puts the answer
// into the field. Its two inputs are the page's own: neither the address
// nor the calculator sees them.
import { $ } from "./dom.mjs";
import { DAYS_BETWEEN_FIELD, DAYS_KEPT, DAYS_KEPT_FIELD, keepOpenAdvice } from "./keep-open.mjs";

export class KeepOpenView {
    constructor() {
        const box = document.createElement("details");
        box.id = "keep-open-helper";
        box.className = "keep-helper";
        const summary = document.createElement("summary");
        summary.textContent = "Work out the sessions from the days between them";
        const inputs = document.createElement("div");
        inputs.className = "keep-inputs";
        const input = (field, value) => {
            const wrap = document.createElement("div");
            const label = document.createElement("label");
            label.htmlFor = field.name;
            label.textContent = field.label;
            const typed = document.createElement("input");
            Object.assign(typed, { id: field.name, type: "text", value, autocomplete: "off" });
            typed.inputMode = "numeric";
            typed.setAttribute("aria-describedby", "keep-open-advice");
            const unit = document.createElement("span");
            unit.className = "unit";
            unit.textContent = "days";
            unit.setAttribute("aria-hidden", "true");
            const line = document.createElement("div");
            line.className = "input-line";
            line.append(typed, unit);
            wrap.append(label, line);
            inputs.append(wrap);
            return typed;
        };
        this.between = input(DAYS_BETWEEN_FIELD, "");
        this.kept = input(DAYS_KEPT_FIELD, String(DAYS_KEPT));
        this.advice = document.createElement("p");
        this.advice.id = "keep-open-advice";
        this.advice.setAttribute("aria-live", "polite");
        this.use = document.createElement("button");
        this.use.type = "button";
        this.use.id = "keep-open-use";
        this.use.hidden = true;
        const rule = document.createElement("p");
        rule.className = "hint";
        rule.textContent = `A vial opened on day 0 and kept ${DAYS_KEPT} days is used up to day ${DAYS_KEPT - 1}: ` +
            `a session exactly ${DAYS_KEPT} days after the opening does not count. Where your guidance lets the ` +
            `vial be used on day ${DAYS_KEPT} too, write ${DAYS_KEPT + 1} days. With uneven gaps between ` +
            "sessions, work it out from each session and take the smallest answer.";
        box.append(summary, inputs, this.advice, this.use, rule);
        $("keep_open").closest(".field").after(box);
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
            const field = $("keep_open");
            field.value = this.k >= 1 ? String(this.k) : "";
            field.dispatchEvent(new Event("input", { bubbles: true }));
            field.focus();
        });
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
