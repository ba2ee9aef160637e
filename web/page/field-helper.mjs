// A helper beside a field of the form: a box that opens on a line of its
// own, inputs of its own (neither the address nor the calculator sees
// them), its answer in words, and a button that writes the answer into the
// field. Typing in it changes nothing of the clinic: the results do not go
// out of date, and Enter does not run the form.
import { $ } from "./dom.mjs";

// prefix names the box, its answer and its button (PREFIX-helper,
// PREFIX-advice, PREFIX-use); inputs are {field, value, unit}; notes are
// elements after the button; update() runs on every input; answer() is the
// text the button writes into the field `target`.
export function fieldHelper({ prefix, summary, target, inputs, useText = "", notes = [], update, answer }) {
    const box = document.createElement("details");
    box.id = `${prefix}-helper`;
    box.className = "keep-helper";
    const opener = document.createElement("summary");
    opener.textContent = summary;
    const area = document.createElement("div");
    area.className = "keep-inputs";
    const typed = inputs.map(({ field, value = "", unit: unitText }) => {
        const wrap = document.createElement("div");
        const label = document.createElement("label");
        label.htmlFor = field.name;
        label.textContent = field.label;
        const input = document.createElement("input");
        Object.assign(input, { id: field.name, type: "text", value, autocomplete: "off" });
        input.inputMode = "numeric";
        input.setAttribute("aria-describedby", `${prefix}-advice`);
        const unit = document.createElement("span");
        unit.className = "unit";
        unit.textContent = unitText;
        unit.setAttribute("aria-hidden", "true");
        const line = document.createElement("div");
        line.className = "input-line";
        line.append(input, unit);
        wrap.append(label, line);
        area.append(wrap);
        return input;
    });
    const advice = document.createElement("p");
    advice.id = `${prefix}-advice`;
    advice.setAttribute("aria-live", "polite");
    const use = document.createElement("button");
    use.type = "button";
    use.id = `${prefix}-use`;
    use.hidden = true;
    use.textContent = useText;
    box.append(opener, area, advice, use, ...notes);
    $(target).closest(".field").after(box);
    box.addEventListener("input", (event) => {
        event.stopPropagation();
        update();
    });
    box.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && event.target.tagName === "INPUT") {
            event.preventDefault();
        }
    });
    use.addEventListener("click", () => {
        const field = $(target);
        field.value = answer();
        field.dispatchEvent(new Event("input", { bubbles: true }));
        field.focus();
    });
    return { inputs: typed, advice, use };
}
