// The form on the page: its fields, made from the field table, and their
// refusals, each beside its field.
import { $ } from "./dom.mjs";
import { readForm } from "./form-check.mjs";
import { readField } from "./numbers.mjs";
import { parseAddress } from "./address.mjs";
import { readClock } from "./clock.mjs";

export class FormView {
    // fields: the clinic's fields (describeFields); sizePrices: the prices
    // by vial size of "Which vial size?" (sizePriceFields); clockFields: the
    // sessions' clock times (CLOCK_FIELDS).
    constructor(fields, sizePrices, clockFields, pageNames = []) {
        this.fields = fields;
        this.sizePrices = sizePrices;
        this.clockFields = clockFields;
        this.names = fields.map((field) => field.name);
        this.optionNames = fields.filter((field) => field.option).map((field) => field.name);
        this.sizePriceNames = sizePrices.map((field) => field.name);
        this.clockNames = clockFields.map((field) => field.name);
        this.markable = [...this.names, ...this.clockNames, ...this.sizePriceNames];
        // Further settings of the page that the address may name (their
        // values, as the address gives them, in addressValues).
        this.pageNames = pageNames;
        this.addressValues = {};
        // Names in the address that this page does not know: a run would
        // leave them out silently, so it is not made until the form is changed.
        this.unknownInAddress = [];
        this.make();
    }

    make() {
        for (const field of [...this.fields, ...this.clockFields, ...this.sizePrices]) {
            const box = $(field.box || (field.size ? "size-price-fields" : field.option ? "more-fields" : "fields"));
            const wrap = document.createElement("div");
            wrap.className = "field";
            const label = document.createElement("label");
            label.htmlFor = field.name;
            label.textContent = field.label;
            const input = document.createElement("input");
            Object.assign(input, { id: field.name, name: field.name, type: "text",
                                   value: field.option || field.box ? "" : field.example, autocomplete: "off" });
            input.inputMode = field.kind === "whole" ? "numeric" : field.kind === "decimal" ? "decimal" : "text";
            input.setAttribute("aria-describedby", `${field.name}-refusal ${field.name}-hint`);
            const unit = document.createElement("span");
            unit.className = "unit";
            unit.textContent = field.unit;
            unit.setAttribute("aria-hidden", "true");
            const hint = document.createElement("p");
            hint.className = "hint";
            hint.id = field.name + "-hint";
            hint.textContent = field.help;
            const refusal = document.createElement("p");
            refusal.className = "refusal";
            refusal.id = field.name + "-refusal";
            refusal.dataset.refusalFor = field.name;
            const line = document.createElement("div");
            line.className = "input-line";
            line.append(input, unit);
            wrap.append(label, line, refusal, hint);
            box.appendChild(wrap);
        }
    }

    typed() {
        return this.names.map((name) => $(name).value);
    }

    clearRefusals() {
        for (const name of this.markable) {
            $(name + "-refusal").textContent = "";
            $(name).removeAttribute("aria-invalid");
            $(name).closest(".field").classList.remove("refused");
        }
        $("form-message").textContent = "";
    }

    // Every field at fault marked at once, with its message beside it; the
    // keyboard goes to the first.
    markRefusals(errors) {
        let first = null;
        // A refused option is shown: its section opens.
        if ([...this.optionNames, ...this.clockNames].some((name) => errors[name])) {
            $("more").open = true;
        }
        if (this.sizePriceNames.some((name) => errors[name])) {
            $("size-prices").open = true;
        }
        for (const name of this.markable) {
            if (errors[name]) {
                $(name + "-refusal").textContent = errors[name];
                $(name).setAttribute("aria-invalid", "true");
                $(name).closest(".field").classList.add("refused");
                first = first || $(name);
            }
        }
        const count = Object.keys(errors).length;
        $("form-message").textContent = count === 1 ? "One field needs correcting; nothing was computed."
                                                    : `${count} fields need correcting; nothing was computed.`;
        if (first) {
            first.focus();
        }
    }

    // The form checked whole, with the clock times (read.clock, null when
    // not given); null (with the fields marked) when it cannot run.
    checked() {
        this.clearRefusals();
        const read = readForm(this.fields, this.typed());
        const clock = readClock($("session_start").value, $("session_hours").value);
        if (read.errors || clock.errors) {
            this.markRefusals({ ...read.errors, ...clock.errors });
            return null;
        }
        return { ...read, clock: clock.clock };
    }

    // The prices by vial size as typed: {prices: {size: text}} for those
    // given, or {errors: {name: message}}.
    readSizePrices() {
        const errors = {};
        const prices = {};
        for (const field of this.sizePrices) {
            const one = readField(field, $(field.name).value);
            if (one.error) {
                errors[field.name] = one.error;
            } else if (one.text !== "") {
                prices[field.size] = one.text;
            }
        }
        return Object.keys(errors).length > 0 ? { errors } : { prices };
    }

    // The prices by vial size typed and valid, "price_per_dose_1=0.3&...".
    sizePriceQuery() {
        return this.sizePrices.map((field) => [field.name, readField(field, $(field.name).value)])
            .filter(([, read]) => !read.error && read.text !== "")
            .map(([name, read]) => name + "=" + read.text).join("&");
    }

    // The form filled from the page's address; whether it names anything.
    fillFromAddress(hash) {
        const { values, unknown } = parseAddress(hash, [...this.markable, ...this.pageNames]);
        this.addressValues = values;
        for (const name of this.names) {
            if (name in values) {
                $(name).value = values[name];
            } else if (this.optionNames.includes(name)) {
                $(name).value = "";
            }
        }
        for (const name of this.clockNames) {
            $(name).value = name in values ? values[name] : "";
        }
        if ([...this.optionNames, ...this.clockNames].some((name) => name in values)) {
            $("more").open = true;
        }
        for (const name of this.sizePriceNames) {
            $(name).value = name in values ? values[name] : "";
        }
        if (this.sizePriceNames.some((name) => name in values)) {
            $("size-prices").open = true;
        }
        this.unknownInAddress = unknown;
        return this.names.some((name) => name in values) || unknown.length > 0;
    }
}
