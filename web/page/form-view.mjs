// The form on the page: its fields, made from the field table, and their
// refusals, each beside its field.
import { $ } from "./dom.mjs";
import { readForm } from "./form-check.mjs";
import { readField } from "./numbers.mjs";
import { addressFaults, parseAddress } from "./address.mjs";
import { readClock } from "./clock.mjs";

// A field of the page: its label, input, unit, refusal and hint, in one
// element; value: the text it starts with.
export function makeField(field, value = "") {
    const wrap = document.createElement("div");
    wrap.className = "field";
    const label = document.createElement("label");
    label.htmlFor = field.name;
    label.textContent = field.label;
    const input = document.createElement("input");
    Object.assign(input, { id: field.name, name: field.name, type: "text", value, autocomplete: "off" });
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
    return wrap;
}

export class FormView {
    // fields: the clinic's fields (describeFields); clockFields: the
    // sessions' clock times (CLOCK_FIELDS); pageNames: further names the
    // address may hold (the page's own settings).
    constructor(fields, clockFields, pageNames = []) {
        this.fields = fields;
        this.clockFields = clockFields;
        this.names = fields.map((field) => field.name);
        this.optionNames = fields.filter((field) => field.option).map((field) => field.name);
        this.clockNames = clockFields.map((field) => field.name);
        this.markable = [...this.names, ...this.clockNames];
        // Further settings of the page that the address may name (their
        // values, as the address gives them, in addressValues).
        this.pageNames = pageNames;
        this.addressValues = {};
        // Names in the address that this page does not know, names it gives
        // more than once ({name: [texts]}) and arguments it leaves out: a run
        // would leave out, pick or make up a value silently, so none is made
        // until the form is changed or Run pressed again.
        this.unknownInAddress = [];
        this.repeatedInAddress = {};
        this.missingInAddress = [];
        this.make();
    }

    make() {
        for (const field of [...this.fields, ...this.clockFields]) {
            $(field.box || (field.option ? "more-fields" : "fields"))
                .appendChild(makeField(field, field.option || field.box ? "" : field.example));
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

    // Whether an address names the clinic (and would be run).
    namesClinic(hash) {
        const { values, unknown, repeated } = parseAddress(hash, [...this.markable, ...this.pageNames]);
        return this.names.some((name) => name in values) || unknown.length > 0 || Object.keys(repeated).length > 0;
    }

    // The form filled from the page's address; whether it names anything.
    // An address that names the clinic gives every argument: one left out
    // is left empty, not taken from the example.
    fillFromAddress(hash) {
        const { values, unknown, repeated } = parseAddress(hash, [...this.markable, ...this.pageNames]);
        this.addressValues = values;
        const named = this.namesClinic(hash);
        this.missingInAddress = named ? this.names.filter((name) => !this.optionNames.includes(name) && !(name in values))
                                      : [];
        for (const name of this.names) {
            if (name in values) {
                $(name).value = values[name];
            } else if (this.optionNames.includes(name) || this.missingInAddress.includes(name)) {
                $(name).value = "";
            }
        }
        for (const name of this.clockNames) {
            $(name).value = name in values ? values[name] : "";
        }
        if ([...this.optionNames, ...this.clockNames].some((name) => name in values)) {
            $("more").open = true;
        }
        this.unknownInAddress = unknown;
        this.repeatedInAddress = repeated;
        return named;
    }

    // The form changed: what the address gave no longer stands in the way.
    forgetAddressFaults() {
        this.unknownInAddress = [];
        this.repeatedInAddress = {};
        this.missingInAddress = [];
    }

    // What the address last filled in keeps from running, told once (the
    // next Run runs the form as it then stands): the fields concerned marked
    // beside them, the whole said under the form. Whether anything was told.
    refuseAddressFaults() {
        const unknown = this.unknownInAddress;
        const repeated = Object.entries(this.repeatedInAddress);
        const missing = this.missingInAddress;
        this.unknownInAddress = [];
        this.repeatedInAddress = {};
        this.missingInAddress = [];
        if (unknown.length === 0 && repeated.length === 0 && missing.length === 0) {
            return false;
        }
        const byName = Object.fromEntries([...this.fields, ...this.clockFields].map((field) => [field.name, field]));
        const errors = {};
        for (const name of missing) {
            errors[name] = `The page's address leaves this out: enter ${byName[name].what} ` +
                           `(for example ${byName[name].example}).`;
        }
        for (const [name, texts] of repeated) {
            if (this.markable.includes(name)) {
                errors[name] = `The page's address gives this ${texts.length} times (${texts.join(", ")}): the ` +
                               "first is shown; check it and press Run again.";
            }
        }
        this.clearRefusals();
        if (Object.keys(errors).length > 0) {
            this.markRefusals(errors);
        }
        $("form-message").textContent = addressFaults({
            unknown, repeated, missing: missing.map((name) => [name, byName[name].label]) }) +
            (missing.length > 0 ? " Fill in the fields marked and press Run."
                                : " Change a field or press Run again to run the form as it stands.");
        return true;
    }
}
